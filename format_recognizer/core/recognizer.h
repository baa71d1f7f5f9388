// Recognizer: one compiled set of wanted formats and a mode. Its program is
// the ordered list of agent runs that can tell those formats; RecognizeIO
// runs it once over the leading bytes of an IO, and CreateSession opens a
// stream session that runs it portion by portion. Immutable after Init, so
// one recognizer serves any number of threads (each with its own IO).
#pragma once

#include <cstdint>
#include <vector>

#include "format_recognizer/core/format_recognizer.h"
#include "format_recognizer/core/trace_lists.h"

namespace zun::format_recognizer {

struct ProgramEntry {
  std::uint32_t agent = 0;
  std::uint32_t minimumSize = 0;  // the smallest of the entry's formats
  std::uint32_t bytesWanted = 0;  // the largest; kWholeData when any wants the IO
  std::uint8_t expensive = 0;     // some format was given to it at cost 100
  std::vector<std::uint32_t> formats;
};

class Recognizer final
    : public ServiceObject<Recognizer, IStreamRecognizer, IIORecognizer> {
 public:
  explicit Recognizer(IServiceLocator* locator) : ServiceObject(locator) {}

  // Compiles the program; throws "Incorrect usage of FormatAll" or
  // "Recognition can not be done in any way".
  void Init(FormatRecognizer* root, const RecognizerParams& params);

  result_t CreateSession(const std::vector<IoProperty>* properties,
                         IStreamRecognitionSession** session) noexcept override;
  result_t RecognizeIO(const std::vector<IoProperty>* properties, IIO* io, RecognitionInfo* info,
                       IRecognitionResult** result) noexcept override;

  const std::vector<ProgramEntry>& program() const noexcept { return program_; }
  std::uint8_t exact_mode() const noexcept { return exact_mode_; }

  // One agent run over [begin, end), or over `io` when it is not null.
  static result_t RunAgent(const FormatRecognizer& root, const ProgramEntry& entry,
                           std::uint8_t exact_mode, const std::vector<IoProperty>& properties,
                           std::uint8_t more_data_follows, const std::uint8_t* begin,
                           const std::uint8_t* end, IIO* io, IAgentVerdict** verdict);
  // Appends the chain from `head` on, numbered from 0.
  static void CollectVerdicts(IAgentVerdict* head, std::vector<VerdictRecord>& records);
  // Orders and filters `records` in place, then fills `info` from the first
  // and, when `result` is not null, builds the chain of all of them there.
  static void SelectVerdict(std::vector<VerdictRecord>& records, const FormatRecognizer& root,
                            RecognitionInfo& info, IRecognitionResult** result);
  static void SetNotRecognized(RecognitionInfo& info);

 private:
  void BuildProgram(const RecognizerParams& params);

  InterfacePtr<FormatRecognizer> root_;
  std::uint8_t exact_mode_ = 0;
  std::vector<ProgramEntry> program_;
};

}  // namespace zun::format_recognizer
