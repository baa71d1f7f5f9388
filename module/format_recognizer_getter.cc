// The format recognizer's root, built over the shipped agent table.
#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/placeholders/agent_table.h"
#include "module/component_getters.h"
#include "zun/rtl/static_factory.h"

namespace zun::module {
namespace {

// Passed to GetOnlyFactory in place of FormatRecognizer because creating that object takes a
// fourth argument, the agent creator table, which is supplied here.
struct FormatRecognizerClass {
  static constexpr clsid_t kClassId = format_recognizer::kFormatRecognizerClassId;
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept {
    return zun::CreateInstance<format_recognizer::FormatRecognizer>(
        locator, iid, out, format_recognizer::AgentCreatorTable());
  }
};

}  // namespace

result_t FormatRecognizerFactoryGetter(IServiceLocator*, clsid_t class_id,
                                       IObjectFactory** factory) {
  // The getter's own locator is dropped; the recognizer is built with the one given to
  // CreateInstance.
  return GetOnlyFactory<FormatRecognizerClass>(class_id, factory);
}

}  // namespace zun::module
