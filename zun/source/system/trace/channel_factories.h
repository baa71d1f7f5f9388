// The factories of the trace file channels: class 0x50bcfefb makes
// FileChannel, 0xb493890b AsyncFileChannel (ITraceFileChannelFactory), and
// 0xc916b7e2 the rotating channel (IRotateFileChannelFactory). A factory
// builds the channel with its service locator's allocator, opens the file and
// answers the channel's ITraceChannel face, or releases it again and answers
// the failure.
#pragma once

#include "zun/rtl/object.h"
#include "zun/source/system/trace/async_file_channel.h"
#include "zun/source/system/trace/file_channel.h"
#include "zun/source/system/trace/rotate_file_channel.h"
#include "zun/system/trace_channels.h"

namespace zun::services {

namespace detail {
// Builds a Channel, runs its Init with `args` and hands out its channel face.
template <class Channel, class Target>
result_t MakeChannel(IServiceLocator* locator, Target target, const char* header_text,
                     const std::uint8_t* key_begin, const std::uint8_t* key_end,
                     ITraceChannel** out) noexcept {
  // *out is set to null before anything else can fail, so the caller finds null there after every
  // other failure.
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  Channel* channel = nullptr;
  if (result_t r = CreateObject(locator, &channel); Failed(r)) return r;
  // Target is a path for the single-file channels and a settings pointer for the rotating one. It
  // is passed on unchecked: FileChannel and AsyncFileChannel answer kInvalidArgument to a null
  // path in their own Init.
  if (result_t r = channel->Init(target, header_text, key_begin, key_end); Failed(r)) {
    // Init may fail after AsyncFileChannel has started its worker; the destructor then joins that
    // thread.
    channel->Release();
    return r;
  }
  *out = channel;
  // The reference held here passes to the caller with the pointer, so this path has no Release.
  return results::kOk;
}
}  // namespace detail

// One template serves both single-file channels, because their Init methods take the same
// arguments; the channel type and the class id are all that differ. The shorter CreateChannel
// overloads end in the five-argument one.
template <class Channel, clsid_t kClass>
class FileChannelFactory final
    : public ServiceObject<FileChannelFactory<Channel, kClass>, ITraceFileChannelFactory> {
  using Base = ServiceObject<FileChannelFactory<Channel, kClass>, ITraceFileChannelFactory>;

 public:
  static constexpr clsid_t kClassId = kClass;
  explicit FileChannelFactory(IServiceLocator* locator) : Base(locator) {}

  result_t CreateChannel(const char16_t* path, ITraceChannel** out) noexcept override {
    // The nulls stand for header text, key begin and key end. Init turns a null header into an
    // empty text, and the key range is empty.
    return CreateChannel(path, nullptr, nullptr, nullptr, out);
  }
  result_t CreateChannel(const char16_t* path, const char* header_text,
                         ITraceChannel** out) noexcept override {
    return CreateChannel(path, header_text, nullptr, nullptr, out);
  }
  result_t CreateChannel(const char16_t* path, const char* header_text,
                         const std::uint8_t* key_begin, const std::uint8_t* key_end,
                         ITraceChannel** out) noexcept override {
    // this-> is required: locator() comes from a base that depends on the template parameters,
    // where an unqualified name is not looked up.
    return detail::MakeChannel<Channel>(this->locator(), path, header_text, key_begin, key_end,
                                        out);
  }
};

using SyncFileChannelFactory = FileChannelFactory<FileChannel, kFileTraceChannelFactoryClassId>;
using AsyncFileChannelFactory =
    FileChannelFactory<AsyncFileChannel, kAsyncFileTraceChannelFactoryClassId>;

// Separate from the template above because its interface takes a settings pointer in place of a
// path. It adds no state of its own, so calls share nothing here but the locator.
class RotateFileChannelFactory final
    : public ServiceObject<RotateFileChannelFactory, IRotateFileChannelFactory> {
 public:
  static constexpr clsid_t kClassId = kRotateFileTraceChannelFactoryClassId;
  explicit RotateFileChannelFactory(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t CreateChannel(const RotateFileChannelSettings* settings,
                         ITraceChannel** out) noexcept override {
    return CreateChannel(settings, nullptr, nullptr, nullptr, out);
  }
  result_t CreateChannel(const RotateFileChannelSettings* settings, const char* header_text,
                         ITraceChannel** out) noexcept override {
    return CreateChannel(settings, header_text, nullptr, nullptr, out);
  }
  result_t CreateChannel(const RotateFileChannelSettings* settings, const char* header_text,
                         const std::uint8_t* key_begin, const std::uint8_t* key_end,
                         ITraceChannel** out) noexcept override {
    // The channel type is given explicitly and Target is deduced from `settings`. The base is not
    // a dependent one here, so locator() needs no this->.
    return detail::MakeChannel<RotateFileChannel>(locator(), settings, header_text, key_begin,
                                                  key_end, out);
  }
};

}  // namespace zun::services
