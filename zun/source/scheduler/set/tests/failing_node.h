// A storage double for the set's save: it forwards to a real node, wraps
// every node it hands out (so that its plan reaches any depth), counts the
// calls and fails the one its plan names.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "zun/data_storage/storage_node.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"

namespace zun::scheduler::testing {

struct FailurePlan {
  int fail_call = 0;              // the call, of any node, that answers kMediaError, from 1
  int fail_descriptor = 0;        // the AddNode("descriptor") call that answers kOutOfSpace, from 1
  result_t flush = results::kOk;  // what every Flush answers, when a failure
  int calls = 0;                  // calls so far, of any node
  int descriptors = 0;            // AddNode("descriptor") calls so far
  int adds = 0;                   // all AddNode calls
  int flushes = 0;

  // Counts the call; true when it is the one to fail.
  bool Fails() { return ++calls == fail_call; }
};

class FailingNode final : public HeapObject<FailingNode, data_storage::IStorageNode> {
 public:
  using IStorageNode = data_storage::IStorageNode;
  using IValueFormatter = data_storage::IValueFormatter;

  FailingNode(IStorageNode* inner, FailurePlan* plan) : inner_(inner), plan_(plan) {}

  result_t AddNode(const char* name, IStorageNode** node) override {
    *node = nullptr;
    if (plan_->Fails()) return results::kMediaError;
    ++plan_->adds;
    if (std::strcmp(name, "descriptor") == 0 && ++plan_->descriptors == plan_->fail_descriptor)
      return results::kOutOfSpace;
    return Wrap(inner_->AddNode(name, node), node);
  }
  result_t RemoveNode(const char* name) override {
    return plan_->Fails() ? results::kMediaError : inner_->RemoveNode(name);
  }
  result_t GetNode(std::uint32_t index, IStorageNode** node) override {
    *node = nullptr;
    return plan_->Fails() ? results::kMediaError : Wrap(inner_->GetNode(index, node), node);
  }
  result_t GetNode(const char* name, IStorageNode** node) override {
    *node = nullptr;
    return plan_->Fails() ? results::kMediaError : Wrap(inner_->GetNode(name, node), node);
  }
  result_t GetName(char* buffer, std::uint32_t* size) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetName(buffer, size);
  }
  result_t GetNodesCount(std::uint32_t* count) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetNodesCount(count);
  }
  result_t GetNodeName(std::uint32_t index, char* buffer, std::uint32_t* size) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetNodeName(index, buffer, size);
  }
  result_t GetValuesCount(std::uint32_t* count) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetValuesCount(count);
  }
  result_t GetValueName(std::uint32_t index, char* buffer, std::uint32_t* size) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetValueName(index, buffer, size);
  }
  result_t SetValue(const char* name, const Variant& value, IValueFormatter* formatter) override {
    return plan_->Fails() ? results::kMediaError : inner_->SetValue(name, value, formatter);
  }
  result_t GetValue(std::uint32_t index, Variant* value, IValueFormatter* parser) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetValue(index, value, parser);
  }
  result_t GetValue(const char* name, Variant* value, IValueFormatter* parser) override {
    return plan_->Fails() ? results::kMediaError : inner_->GetValue(name, value, parser);
  }
  result_t Flush() override {
    if (plan_->Fails()) return results::kMediaError;
    ++plan_->flushes;
    return Failed(plan_->flush) ? plan_->flush : inner_->Flush();
  }

 private:
  // `*node`, which `r` answered, behind a double of its own.
  result_t Wrap(result_t r, IStorageNode** node) {
    if (Failed(r) || !*node) return r;
    InterfacePtr<IStorageNode> inner = InterfacePtr<IStorageNode>::Adopt(*node);
    *node = nullptr;
    FailingNode* wrapped = nullptr;
    if (result_t made = CreateObject(nullptr, &wrapped, inner.get(), plan_); Failed(made))
      return made;
    *node = wrapped;
    return r;
  }

  InterfacePtr<IStorageNode> inner_;
  FailurePlan* plan_;
};

inline InterfacePtr<data_storage::IStorageNode> Failing(
    const InterfacePtr<data_storage::IStorageNode>& inner, FailurePlan* plan) {
  FailingNode* node = nullptr;
  EXPECT_EQ(CreateObject(nullptr, &node, inner.get(), plan), results::kOk);
  return InterfacePtr<data_storage::IStorageNode>::Adopt(node);
}

}  // namespace zun::scheduler::testing
