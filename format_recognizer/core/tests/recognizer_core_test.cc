// The recognizer core over scripted agents and the shipped registry:
// loading and the choice of agents, program building, IO recognition with
// its selection, the stream session, the result and verdict objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_recognizer/core/recognizer.h"
#include "format_recognizer/core/stream_session.h"
#include "format_recognizer/core/tests/scripted_agents.h"
#include "format_recognizer/testing/recognizer_services.h"
#include "zun/rtl/live_objects.h"

namespace zun::format_recognizer {
namespace {

using testing::Answer;
using testing::D;
using testing::g_scripts;

constexpr std::uint32_t kElf = 0xB731E6B2;  // "ELF image" in the registry
constexpr std::uint32_t kPng = 0x9547BD90;
constexpr std::uint32_t kGif = 0xB468AE34;
constexpr std::uint32_t kUnknown = 0x00000777;  // not in the registry

std::string Narrow(const wstring_t& text) { return std::string(text.begin(), text.end()); }

// One scripted agent run: the code to return and pairs of format id and confidence. The last pair
// becomes the head of the chain and so gets chain index 0.
Answer Verdicts(result_t code, std::vector<std::pair<std::uint32_t, std::uint32_t>> v) {
  return {code, std::move(v)};
}

// Gives each test its own services and root, and checks afterwards that no object, service
// reference or memory block is left. Tests fill g_scripts before they build the root, because the
// descriptors are read during construction.
class RecognizerCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetScripts();
    // Taken before any root exists, so TearDown compares with a count that holds nothing of the
    // test.
    live_ = LiveObjects::Count();
  }
  void TearDown() override {
    // The root is released before the counts are compared, since it would be counted itself; the
    // services close after that.
    root_ = nullptr;
    EXPECT_EQ(LiveObjects::Count(), live_);
    services_.Close();
    EXPECT_EQ(services_.references(), 0u);
    EXPECT_EQ(services_.live_blocks(), 0);
    testing::ResetScripts();
  }

  result_t Build(std::size_t agents) {
    // Some tests build several roots in a row; the old one goes before the new one reads the
    // scripts.
    root_ = nullptr;
    FormatRecognizer* root = nullptr;
    const result_t r = CreateObject(services_.locator(), &root, testing::ScriptedTable(agents));
    root_ = InterfacePtr<FormatRecognizer>::Adopt(root);
    return r;
  }
  // The assertion ends only this helper, so the calling test goes on after a failed build.
  void BuildOk(std::size_t agents) { ASSERT_EQ(Build(agents), 0) << tracer().Dump(); }

  InterfacePtr<IIORecognizer> Io(std::vector<std::uint32_t> formats, bool exact = false) {
    RecognizerParams params{std::move(formats), static_cast<std::uint8_t>(exact)};
    InterfacePtr<IIORecognizer> made;
    EXPECT_EQ(root_->CreateIORecognizer(&params, made.Out()), 0) << tracer().Dump();
    return made;
  }
  // The cast relies on the root making its IO recognizers as Recognizer objects.
  static const Recognizer& Of(IIORecognizer* r) { return *static_cast<Recognizer*>(r); }
  std::vector<std::uint32_t> Program(std::vector<std::uint32_t> formats, bool exact = false) {
    auto recognizer = Io(std::move(formats), exact);
    std::vector<std::uint32_t> agents;
    if (recognizer)
      for (const ProgramEntry& e : Of(recognizer.get()).program()) agents.push_back(e.agent);
    return agents;
  }

  // RecognizeIO over `bytes`; the info and, when asked, the chain.
  result_t RecognizeBytes(IIORecognizer* recognizer, std::vector<std::uint8_t> bytes,
                          RecognitionInfo& info, std::vector<std::uint32_t>* chain = nullptr) {
    auto io = testing::MakeMemoryIo(bytes);
    InterfacePtr<IRecognitionResult> result;
    const result_t r = recognizer->RecognizeIO(nullptr, io.get(), &info, chain ? result.Out() : nullptr);
    if (chain) {
      InterfacePtr<IRecognitionResult> at = result;
      while (at) {
        FormatInfo format;
        EXPECT_EQ(at->GetInfo(&format), 0);
        chain->push_back(format.id);
        InterfacePtr<IRecognitionResult> next;
        if (at->GetNext(next.Out()) == results::kFalse) break;
        at = std::move(next);
      }
    }
    return r;
  }

  zun::testing::TestTracer& tracer() { return services_.tracer(); }

  testing::RecognizerServices services_;
  InterfacePtr<FormatRecognizer> root_;
  std::uint32_t live_ = 0;
};

// --- loading ---------------------------------------------------------------

TEST_F(RecognizerCoreTest, DescriptorsAreReadThroughTheAnnouncedStride) {
  // The elf descriptor comes first although its id is higher; the agent's list must still come out
  // ascending, png before elf.
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100), D(kPng, 0, 8, 8, 0, 100)};
  // The agent announces descriptors 24 bytes apart. The png values are found only when the loader
  // advances by this number.
  g_scripts[0].stride = 24;
  BuildOk(1);
  ASSERT_EQ(root_->agents().size(), 1u);
  EXPECT_EQ(root_->agents()[0].formats, (std::vector<std::uint32_t>{kPng, kElf}));
  EXPECT_EQ(root_->index().at(kPng).subformats.at(0).candidates[0].minimumSize, 8u);
  EXPECT_TRUE(tracer().Holds("Agent #0 capable to recognize format # " + std::to_string(kPng)));
}

TEST_F(RecognizerCoreTest, LoadingFailuresLeaveNoRoot) {
  struct Row {
    const char* what;
    void (*set)();
    const char* message;
  } rows[] = {
      {"no agent", [] { g_scripts[1].fails = true; }, "Could not create agent"},
      {"formats fail", [] { g_scripts[1].formatsResult = results::kUnexpected; },
       "Could not get formats information from agent"},
      {"short descriptors", [] { g_scripts[1].stride = 19; }, "Agent returned unexpected structSize"},
  };
  // Agent 0 is sound in each row and only agent 1 is broken, so the rows show that one bad agent
  // fails the whole root.
  for (const Row& row : rows) {
    testing::ResetScripts();
    g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
    g_scripts[1].formats = {D(kPng, 0, 8, 8, 0, 100)};
    row.set();
    EXPECT_EQ(Build(2), results::kUnexpected) << row.what;
    EXPECT_FALSE(root_);
    EXPECT_TRUE(tracer().Holds(std::string("FormatRecognizer: component has not initialized: ") +
                               row.message))
        << tracer().Dump();
    EXPECT_TRUE(tracer().Holds("Failed to construct object; result = 0x80000040"));
  }
}

TEST_F(RecognizerCoreTest, WithoutEnvironmentTheCategorizerFailsTheRoot) {
  // Services without an environment: the agents load, but the second half of the construction
  // fails.
  testing::RecognizerServices bare(nullptr);
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
  FormatRecognizer* root = nullptr;
  EXPECT_EQ(CreateObject(bare.locator(), &root, testing::ScriptedTable(1)), results::kUnexpected);
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(bare.tracer().Holds("Cannot get environment"));
  EXPECT_TRUE(bare.tracer().Holds(
      "FormatRecognizer: component has not initialized: Failed to initialize categorizer"))
      << bare.tracer().Dump();
  bare.Close();
  EXPECT_EQ(bare.references(), 0u);
  EXPECT_EQ(bare.live_blocks(), 0);
}

TEST_F(RecognizerCoreTest, TheChoiceOfAgentFollowsCostAccuracyAndSize) {
  struct Row {
    const char* what;
    FormatDescriptor a, b;
    std::uint32_t nonExact, exact;  // the agent chosen
  } rows[] = {
      {"cost decides non-exact, accuracy exact", D(kElf, 0, 4, 4, 50, 100),
       D(kElf, 0, 4, 4, 0, 90), 1, 0},
      {"equal cost and accuracy: fewer bytes", D(kElf, 0, 4, 64, 0, 100), D(kElf, 0, 4, 8, 0, 100),
       1, 1},
      {"exact: equal accuracy, then cost", D(kElf, 0, 4, 4, 50, 100), D(kElf, 0, 4, 64, 0, 100), 1,
       1},
      {"all equal: lower number", D(kElf, 0, 4, 8, 0, 100), D(kElf, 0, 4, 8, 0, 100), 0, 0},
  };
  // Row 1: agent 0 costs 50 at accuracy 100, agent 1 costs 0 at accuracy 90, so non-exact mode
  // takes 1 and exact mode 0. Row 2 ties on both, and 8 wanted bytes beat 64. In row 3 accuracy
  // ties, and cost 0 beats 50 before the 64 bytes wanted are considered.
  for (const Row& row : rows) {
    testing::ResetScripts();
    g_scripts[0].formats = {row.a};
    g_scripts[1].formats = {row.b};
    BuildOk(2);
    const SubformatEntry& sub = root_->index().at(kElf).subformats.at(0);
    EXPECT_EQ(sub.bestNonExact.agent, row.nonExact) << row.what;
    EXPECT_EQ(sub.bestExact.agent, row.exact) << row.what;
    EXPECT_EQ(Program({kElf}), std::vector<std::uint32_t>{row.nonExact}) << row.what;
    EXPECT_EQ(Program({kElf}, true), std::vector<std::uint32_t>{row.exact}) << row.what;
  }
}

TEST_F(RecognizerCoreTest, EachSubformatGetsItsOwnAgent) {
  // Candidates compete only within a subformat. The descriptors differ in nothing but the
  // subformat, so both agents win their own and the format is run by both.
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
  g_scripts[1].formats = {D(kElf, 1, 4, 4, 0, 100)};
  BuildOk(2);
  EXPECT_EQ(Program({kElf}), (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(RecognizerCoreTest, AFormatTheRegistryLacksKeepsItsBareId) {
  // Agent 0 declares one id the registry lacks and one it knows; the unknown one costs a trace
  // line but stays usable.
  g_scripts[0].formats = {D(kUnknown, 0, 1, 1, 0, 100), D(kElf, 0, 1, 1, 0, 100)};
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(0, {{kUnknown, 90}}); };
  BuildOk(1);
  // Counted over all lines, to show that the known format causes no such line.
  int lines = 0;
  for (const auto& line : tracer().lines())
    if (line.text.find("is unknown for categorizer") != std::string::npos) {
      EXPECT_EQ(line.text, "Format #" + std::to_string(kUnknown) + " is unknown for categorizer");
      EXPECT_EQ(line.level, 500u);
      ++lines;
    }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(Narrow(root_->index().at(kElf).info.name), "ELF image");
  RecognitionInfo info;
  EXPECT_EQ(RecognizeBytes(Io({kUnknown}).get(), {1, 2}, info), 0);
  EXPECT_EQ(info.id, kUnknown);
  EXPECT_TRUE(info.name.empty());
  EXPECT_EQ(info.certainty, 1);
}

// --- recognizer creation -----------------------------------------------------

TEST_F(RecognizerCoreTest, UnusableParametersFailCreationWithTheirLines) {
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
  BuildOk(1);
  // Row 1 fails on reaching the second id, row 2 because kFormatAll is accepted only as a single
  // element. Rows 3 and 4 leave no assignment: an empty list, and an id that is skipped because no
  // agent declares it.
  struct Row {
    std::vector<std::uint32_t> formats;
    const char* message;
  } rows[] = {
      {{kElf, kFormatAll}, "Incorrect usage of FormatAll"},
      {{kFormatAll, kFormatAll}, "Incorrect usage of FormatAll"},
      {{}, "Recognition can not be done in any way"},
      {{kUnknown}, "Recognition can not be done in any way"},
  };
  for (const Row& row : rows) {
    RecognizerParams params{row.formats, 0};
    InterfacePtr<IIORecognizer> io;
    EXPECT_EQ(root_->CreateIORecognizer(&params, io.Out()), results::kUnspecified);
    EXPECT_FALSE(io);
    EXPECT_TRUE(tracer().Holds(std::string("Could not create IO recognizer: ") + row.message))
        << tracer().Dump();
    // The stream variant must refuse the same parameters with the same text behind its own prefix.
    InterfacePtr<IStreamRecognizer> stream;
    EXPECT_EQ(root_->CreateStreamRecognizer(&params, stream.Out()), results::kUnspecified);
    EXPECT_TRUE(tracer().Holds(std::string("Could not create stream recognizer: ") + row.message));
  }
  // The root stays usable.
  EXPECT_EQ(Program({kFormatAll}), std::vector<std::uint32_t>{0});
}

TEST_F(RecognizerCoreTest, TheProgramJoinsFormatsPerAgentAndPutsExpensiveAgentsLast) {
  // Agent 0 has the lower number but costs 100, so it must end up behind agent 1.
  g_scripts[0].formats = {D(kElf, 0, 16, 2048, 100, 75)};
  g_scripts[1].formats = {D(kPng, 0, 8, 8, 0, 100), D(kGif, 0, 3, 6, 0, 100)};
  BuildOk(2);
  auto io = Io({kGif, kElf, kUnknown, kPng});
  const auto& program = Of(io.get()).program();
  ASSERT_EQ(program.size(), 2u);
  EXPECT_EQ(program[0].agent, 1u);
  // Merged from gif (3, 6) and png (8, 8): the smaller minimum and the larger wish.
  EXPECT_EQ(program[0].minimumSize, 3u);
  EXPECT_EQ(program[0].bytesWanted, 8u);
  EXPECT_EQ(program[0].expensive, 0);
  // The formats keep the order of the request, not that of the descriptors.
  EXPECT_EQ(program[0].formats, (std::vector<std::uint32_t>{kGif, kPng}));
  EXPECT_EQ(program[1].agent, 0u);
  EXPECT_EQ(program[1].expensive, 1);
  // Rebuilds the object address as the trace prints it, so that the lines are matched to this very
  // recognizer.
  const std::string address = [&] {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&Of(io.get()))));
    return std::string(text);
  }();
  // The unknown id is missing from the program, but the lines repeat the request as given: 4
  // formats, with 0x777 shown as 1911.
  EXPECT_TRUE(tracer().Holds("Recognizer " + address +
                             " has been created; params: non-exact mode, 4 format(s)"));
  EXPECT_TRUE(tracer().Holds("Recognizer " + address + ": formats: [ " + std::to_string(kGif) +
                             ", " + std::to_string(kElf) + ", 1911, " + std::to_string(kPng) + " ]"));
  EXPECT_TRUE(tracer().Holds("Recognizer " + address + ": program (2 agent(s)): [ 1, 0 ]"));
}

// --- IO recognition -----------------------------------------------------------

TEST_F(RecognizerCoreTest, SelectionKeepsTheBestPerFormatAndPrefersCertainty) {
  constexpr std::uint32_t A = kElf, B = kPng;
  struct Row {
    const char* what;
    Answer first, second;  // agents 0 and 1
    std::uint32_t id;
    std::uint8_t certainty;
    std::vector<std::uint32_t> chain;
  } rows[] = {
      {"80 and 90 for one format", Verdicts(0, {{A, 80}}), Verdicts(0, {{A, 90}}), A, 1, {A}},
      {"100 beats 90", Verdicts(0, {{A, 100}}), Verdicts(0, {{B, 90}}), A, 2, {A}},
      {"lower chain index first", Verdicts(0, {{A, 90}, {B, 75}}), Verdicts(results::kNotMatched, {}),
       B, 1, {B, A}},
      {"a partial verdict counts", Verdicts(kPartialOk, {{B, 75}}), Verdicts(1, {{A, 100}}), B, 1, {B}},
  };
  // In row 1 the 90 replaces the 80 of the same format. In row 2 A reaches 100, so B is removed
  // and certainty is 2. In row 3 B was given last and heads the chain with index 0, so it beats A
  // at 90 with index 1. In row 4 the partial 75 counts, while agent 1's verdict of 100 is ignored
  // because of its code 1.
  for (const Row& row : rows) {
    testing::ResetScripts();
    g_scripts[0].formats = {D(A, 0, 1, 4, 0, 100), D(B, 0, 1, 4, 0, 100)};
    g_scripts[1].formats = {D(A, 0, 1, 4, 0, 100), D(B, 0, 1, 4, 0, 100)};
    // Within one subformat agent 0 would win each tie by its lower number and agent 1 would never
    // run. A second subformat brings both into the program.
    g_scripts[1].formats[0].subformat = 1;
    g_scripts[1].formats[1].subformat = 1;
    g_scripts[0].answer = [&](auto, const AgentParams&) { return row.first; };
    g_scripts[1].answer = [&](auto, const AgentParams&) { return row.second; };
    BuildOk(2);
    RecognitionInfo info;
    std::vector<std::uint32_t> chain;
    EXPECT_EQ(RecognizeBytes(Io({A, B}).get(), {1, 2, 3, 4}, info, &chain), 0) << row.what;
    EXPECT_EQ(info.id, row.id) << row.what;
    EXPECT_EQ(info.certainty, row.certainty) << row.what;
    EXPECT_EQ(chain, row.chain) << row.what;
  }
}

TEST_F(RecognizerCoreTest, AnExpensiveAgentIsSkippedOnceAFormatIsCertain) {
  // Cost 100 moves agent 0 behind agent 1, whose confidence of 100 then ends the loop before agent
  // 0 is reached.
  g_scripts[0].formats = {D(kElf, 0, 1, 8, 100, 75)};
  g_scripts[1].formats = {D(kPng, 0, 1, 4, 0, 100)};
  g_scripts[1].answer = [](auto, const AgentParams&) { return Verdicts(0, {{kPng, 100}}); };
  BuildOk(2);
  RecognitionInfo info;
  EXPECT_EQ(RecognizeBytes(Io({kFormatAll}).get(), {1, 2, 3, 4, 5, 6, 7, 8, 9}, info), 0);
  EXPECT_TRUE(g_scripts[0].calls.empty());
  ASSERT_EQ(g_scripts[1].calls.size(), 1u);
  // The read size is the largest wanted: agent 0's 8 bytes.
  EXPECT_EQ(g_scripts[1].calls[0].size, 8u);
  // A ninth byte is left in the IO, yet the agent is told that nothing follows.
  EXPECT_EQ(g_scripts[1].calls[0].moreDataFollows, 0);
  EXPECT_EQ(info.certainty, 2);
  EXPECT_EQ(Narrow(info.name), "PNG image");
}

TEST_F(RecognizerCoreTest, WholeDataAgentsGetTheIoAndNothingIsReadForThem) {
  // The only agent wants the whole IO, so the common block is empty and RecognizeIO itself reads
  // nothing.
  g_scripts[0].formats = {D(kElf, 0, 4, kWholeData, 50, 100)};
  g_scripts[0].readsIo = true;
  g_scripts[0].answer = [](std::span<const std::uint8_t> data, const AgentParams&) {
    // The verdict counts only if the agent saw all 5 bytes; otherwise code 1 turns the answer into
    // kFalse and the test fails.
    return Verdicts(data.size() == 5 ? 0 : 1, {{kElf, 100}});
  };
  BuildOk(1);
  auto io = testing::MakeMemoryIo({1, 2, 3, 4, 5});
  RecognitionInfo info;
  EXPECT_EQ(Io({kElf})->RecognizeIO(nullptr, io.get(), &info, nullptr), 0);
  ASSERT_EQ(g_scripts[0].calls.size(), 1u);
  EXPECT_TRUE(g_scripts[0].calls[0].throughIo);
  EXPECT_EQ(io->reads, 1);  // the agent's own
  // A seek that fails before the agent: its code, and the agent is not run.
  io->seek_result = results::kAccessDenied;
  // The seek fails inside RunAgent and only costs this agent its verdict, so the answer is kFalse.
  // A seek for the common block would return its own code instead.
  EXPECT_EQ(Io({kElf})->RecognizeIO(nullptr, io.get(), &info, nullptr), results::kFalse);
  EXPECT_EQ(g_scripts[0].calls.size(), 1u);
}

TEST_F(RecognizerCoreTest, IoFailuresAnswerWithTheirCodeAndLine) {
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
  BuildOk(1);
  auto recognizer = Io({kElf});
  RecognitionInfo info;
  auto io = testing::MakeMemoryIo({1, 2, 3, 4});
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, nullptr, &info, nullptr), results::kInvalidArgument);
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), nullptr, nullptr), results::kInvalidArgument);
  EXPECT_EQ(io->reads, 0);

  io->seek_result = results::kAccessDenied;
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr), results::kAccessDenied);
  EXPECT_TRUE(tracer().Holds(": could not seek in io: 0x"));
  EXPECT_TRUE(tracer().Holds(", res = -2147483579"));
  // The seek is repaired first, or the read fault behind it would never be reached.
  io->seek_result = 0;
  io->read_result = results::kMediaError;
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr), results::kMediaError);
  EXPECT_TRUE(tracer().Holds(": could not read from io: 0x"));
  EXPECT_TRUE(tracer().last().ends_with(", res = -2147483559"));
  io->read_result = 0;
  // The IO reports more bytes than the 4 asked for, which counts as an unexpected failure although
  // Read itself succeeded.
  io->over_report = 1;
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, io.get(), &info, nullptr), results::kUnexpected);
  EXPECT_TRUE(g_scripts[0].calls.empty());

  // Values of an earlier success are planted to show that the kFalse answer clears them.
  info.id = 5;
  info.certainty = 2;
  auto empty = testing::MakeMemoryIo({});
  EXPECT_EQ(recognizer->RecognizeIO(nullptr, empty.get(), &info, nullptr), results::kFalse);
  EXPECT_EQ(info.id, 0u);
  EXPECT_EQ(info.certainty, 0);
  EXPECT_TRUE(tracer().last().ends_with(": io has not been recognized (empty io)"));
  EXPECT_TRUE(g_scripts[0].calls.empty());
}

TEST_F(RecognizerCoreTest, AgentFaultsEndTheRecognitionWithTheirLine) {
  struct Row {
    Answer answer;
    const char* message;
  } rows[] = {
      {Verdicts(0, {}), "Recognition agent has not set a verdict"},
      {Verdicts(kPartialOk, {}), "Recognition agent has not set a verdict"},
      {Verdicts(0, {{kUnknown, 90}}), "Recognition agent returned unknown format id"},
  };
  // A success or partial code without a verdict and a format outside the index are faults of the
  // agent; each ends the whole recognition instead of being skipped.
  for (const Row& row : rows) {
    testing::ResetScripts();
    g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
    g_scripts[0].answer = [&](auto, const AgentParams&) { return row.answer; };
    BuildOk(1);
    RecognitionInfo info;
    EXPECT_EQ(RecognizeBytes(Io({kElf}).get(), {1}, info), results::kUnspecified);
    EXPECT_TRUE(tracer().last().ends_with(std::string(": could not recognize data: ") + row.message))
        << tracer().last();
  }
  // Any other code is no verdict.
  testing::ResetScripts();
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  // Code 1 is neither kOk nor kPartialOk, so even a verdict of 100 next to it is ignored and
  // nothing is recognized.
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(1, {{kElf, 100}}); };
  BuildOk(1);
  RecognitionInfo info;
  EXPECT_EQ(RecognizeBytes(Io({kElf}).get(), {1}, info), results::kFalse);
  EXPECT_TRUE(tracer().last().ends_with(": io has not been recognized"));
}

// --- stream sessions -------------------------------------------------------------

class SessionTest : public RecognizerCoreTest {
 protected:
  // The recognizer is released on return, so the tests that use this helper also show that a
  // session works without it.
  InterfacePtr<IStreamRecognitionSession> Open(std::vector<std::uint32_t> formats,
                                               std::vector<IoProperty> properties = {}) {
    RecognizerParams params{std::move(formats), 0};
    InterfacePtr<IStreamRecognizer> recognizer;
    EXPECT_EQ(root_->CreateStreamRecognizer(&params, recognizer.Out()), 0) << tracer().Dump();
    InterfacePtr<IStreamRecognitionSession> session;
    if (recognizer) {
      EXPECT_EQ(recognizer->CreateSession(&properties, session.Out()), 0);
    }
    return session;
  }
  static std::vector<IoProperty> Size(std::uint64_t size) {
    std::vector<IoProperty> properties(1);
    properties[0].id = kIoPropertySize;
    properties[0].value = Variant::Of<variant_tags::kUInt64>(size);
    return properties;
  }
  result_t Feed(IStreamRecognitionSession* session, std::size_t size, RecognitionInfo& info) {
    // The bytes are gone after the call, so a later portion works only because the session keeps a
    // copy.
    std::vector<std::uint8_t> bytes(size, 0x41);
    ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
    return session->ProcessPortion(&range, &info);
  }
};

TEST_F(SessionTest, AnAgentStartsAtItsMinimumSizeAndSeesTheLastPortionAsFinal) {
  // The agent starts at 64 bytes and the stream has 100. The first 40 are too few to run it; 60
  // more complete the stream, so the agent runs once with all 100 and moreDataFollows 0.
  g_scripts[0].formats = {D(kElf, 0, 64, 64, 0, 100)};
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(0, {{kElf, 100}}); };
  BuildOk(1);
  auto session = Open({kElf}, Size(100));
  RecognitionInfo info;
  EXPECT_EQ(Feed(session.get(), 40, info), results::kBufferTooSmall);
  EXPECT_TRUE(tracer().last().ends_with(": stream @40 has not been recognized: insufficient data"));
  EXPECT_TRUE(g_scripts[0].calls.empty());
  EXPECT_EQ(Feed(session.get(), 60, info), 0);
  ASSERT_EQ(g_scripts[0].calls.size(), 1u);
  EXPECT_EQ(g_scripts[0].calls[0].size, 100u);
  EXPECT_EQ(g_scripts[0].calls[0].moreDataFollows, 0);
  EXPECT_EQ(info.id, kElf);
  EXPECT_EQ(info.certainty, 2);
  EXPECT_TRUE(tracer().last().ends_with("has been successfully recognized: [ " +
                                        std::to_string(kElf) + "/100/0 ], sOk"))
      << tracer().last();
  InterfacePtr<IRecognitionResult> result;
  EXPECT_EQ(session->GetResult(result.Out()), 0);
  ASSERT_TRUE(result);
}

TEST_F(SessionTest, WithAnUnknownSizeAPartialVerdictStaysPartialUntilTheBufferIsFull) {
  g_scripts[0].formats = {D(kElf, 0, 4, 4, 0, 100)};
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(kPartialOk, {{kElf, 90}}); };
  BuildOk(1);
  // A size of another type tells nothing.
  std::vector<IoProperty> properties(1);
  properties[0].id = kIoPropertySize;
  properties[0].value = Variant::Of<variant_tags::kInt32>(100);
  auto session = Open({kElf}, properties);
  EXPECT_TRUE(tracer().last().ends_with("has been created; data size is unknown"));
  RecognitionInfo info;
  EXPECT_EQ(Feed(session.get(), 0x80000, info), kPartialOk);
  EXPECT_EQ(g_scripts[0].calls.back().moreDataFollows, 1);
  // One byte more than fits: 0x80000 are taken, the buffer is full, and the same partial answer of
  // the agent becomes final.
  EXPECT_EQ(Feed(session.get(), 0x80001, info), 0);
  EXPECT_EQ(g_scripts[0].calls.back().size, 0x100000u);
  EXPECT_TRUE(tracer().Holds(": stream @1048576, new portion (524289 byte(s)): 4141"));
  // Nothing of this portion is kept, but the agent runs again on the full buffer.
  EXPECT_EQ(Feed(session.get(), 10, info), 0);
  EXPECT_EQ(g_scripts[0].calls.back().size, 0x100000u);
}

TEST_F(SessionTest, AgentsThatAreDoneLeaveAndThenTheSessionAnswersAtOnce) {
  // Agent 0 has no scripted answer and reports not matched, while agent 1 returns the unexpected
  // code 1. Both leave the session, so it answers kFalse although 24 of the 32 bytes are still to
  // come.
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  g_scripts[1].formats = {D(kPng, 0, 1, 4, 0, 100)};
  g_scripts[1].answer = [](auto, const AgentParams&) { return Verdicts(1, {}); };
  BuildOk(2);
  auto session = Open({kElf, kPng}, Size(32));
  RecognitionInfo info;
  info.id = 9;
  EXPECT_EQ(Feed(session.get(), 8, info), results::kFalse);
  EXPECT_EQ(info.id, 0u);
  EXPECT_TRUE(tracer().Holds(": stream @8, recognition agent #0 has finished recognition"));
  EXPECT_TRUE(tracer().Holds(": stream @8, recognition agent #1 has returned unexpected result: 1"));
  // With no agent left the portion is not even buffered, which is why the trace still says 8.
  EXPECT_EQ(Feed(session.get(), 8, info), results::kFalse);
  EXPECT_TRUE(tracer().last().ends_with(": stream @8 has not been recognized: no more agents"));
  InterfacePtr<IRecognitionResult> result;
  EXPECT_EQ(session->GetResult(result.Out()), results::kNotFound);
}

TEST_F(SessionTest, AWaitingAgentKeepsTheSessionOpen) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  // The minimum size is 1, so the agent is run at 3 bytes and asks for more itself. That answer
  // keeps it in the session, and the second portion brings the 6 bytes it needs.
  g_scripts[0].answer = [](std::span<const std::uint8_t> data, const AgentParams&) {
    return data.size() < 6 ? Verdicts(results::kBufferTooSmall, {}) : Verdicts(0, {{kElf, 100}});
  };
  BuildOk(1);
  auto session = Open({kElf});
  RecognitionInfo info;
  EXPECT_EQ(Feed(session.get(), 3, info), results::kBufferTooSmall);
  EXPECT_TRUE(tracer().last().ends_with(": stream @3 has not been recognized: eBufferTooSmall"));
  EXPECT_EQ(Feed(session.get(), 3, info), 0);
  EXPECT_EQ(info.id, kElf);
}

TEST_F(SessionTest, BadArgumentsAreRefusedBeforeAnythingIsBuffered) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(results::kBufferTooSmall, {}); };
  BuildOk(1);
  auto session = Open({kElf});
  std::uint8_t bytes[4] = {};
  // A range that runs backwards and one with a single null pointer; two nulls would be accepted as
  // an empty portion.
  ConstByteRange reversed{bytes + 4, bytes};
  ConstByteRange half_null{nullptr, bytes + 4};
  ConstByteRange good{bytes, bytes + 4};
  RecognitionInfo info;
  EXPECT_EQ(session->ProcessPortion(nullptr, &info), results::kInvalidArgument);
  EXPECT_EQ(session->ProcessPortion(&reversed, &info), results::kInvalidArgument);
  EXPECT_EQ(session->ProcessPortion(&half_null, &info), results::kInvalidArgument);
  EXPECT_EQ(session->ProcessPortion(&good, nullptr), results::kInvalidArgument);
  EXPECT_TRUE(g_scripts[0].calls.empty());
  EXPECT_EQ(session->ProcessPortion(&good, &info), results::kBufferTooSmall);
  ASSERT_EQ(g_scripts[0].calls.size(), 1u);
  // The size of 4 seen by the agent proves that no refused portion left bytes behind.
  EXPECT_EQ(g_scripts[0].calls[0].size, 4u);
}

TEST_F(SessionTest, ASessionThatCannotBeMadeIsTracedAndNothingStays) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  BuildOk(1);
  RecognizerParams params{{kElf}, 0};
  InterfacePtr<IStreamRecognizer> recognizer;
  ASSERT_EQ(root_->CreateStreamRecognizer(&params, recognizer.Out()), 0);
  // Set only now, so that the recognizer is made normally and the failure hits CreateSession.
  services_.allocator().fail_at(1);
  InterfacePtr<IStreamRecognitionSession> session;
  EXPECT_EQ(recognizer->CreateSession(nullptr, session.Out()), results::kUnspecified);
  EXPECT_FALSE(session);
  EXPECT_TRUE(tracer().Holds(": could not initialize stream recognizer: ")) << tracer().Dump();
}

TEST_F(SessionTest, AnAgentFaultIsTracedAndConverted) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  g_scripts[0].answer = [](auto, const AgentParams&) { return Verdicts(0, {}); };
  BuildOk(1);
  auto session = Open({kElf});
  RecognitionInfo info;
  // The exception must not pass the interface: ProcessPortion is noexcept and turns it into a
  // failure code. The trace says 2 because the portion was buffered before the agent ran.
  EXPECT_TRUE(Failed(Feed(session.get(), 2, info)));
  EXPECT_TRUE(tracer().last().ends_with(
      ": stream @2 recognition failed: Recognition agent has not set a verdict"))
      << tracer().last();
}

// --- objects ------------------------------------------------------------------

TEST_F(RecognizerCoreTest, TheRecognizerAnswersBothInterfacesOnOneCount) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  BuildOk(1);
  auto io = Io({kElf});
  IStreamRecognizer* stream = nullptr;
  // The answer for id 0 is used as IStreamRecognizer, the first interface in Recognizer's list.
  ASSERT_EQ(io->QueryInterface(0, reinterpret_cast<void**>(&stream)), 0);
  IIORecognizer* again = nullptr;
  ASSERT_EQ(stream->QueryInterface(IIORecognizer::kIid, reinterpret_cast<void**>(&again)), 0);
  EXPECT_EQ(again, io.get());
  // io, stream and again hold 3 references on one count, so the releases leave 2 and then 1, which
  // io gives back.
  EXPECT_EQ(again->Release(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
}

TEST_F(RecognizerCoreTest, VerdictsChainWithTheLastMadeAtTheHead) {
  IServiceLocator* locator = services_.locator();
  IAgentVerdict* head = nullptr;
  ASSERT_EQ(CreateAgentVerdict(locator, nullptr, 1, 90, &head), 0);
  IAgentVerdict* first = head;
  ASSERT_EQ(CreateAgentVerdict(locator, first, 2, 75, &head), 0);
  // The second verdict holds its own reference to the first, so ours can go while the chain stays
  // whole.
  first->Release();
  std::vector<VerdictRecord> records;
  Recognizer::CollectVerdicts(head, records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].formatId, 2u);
  EXPECT_EQ(records[1].formatId, 1u);
  EXPECT_EQ(records[1].chainIndex, 1u);
  void* agent = nullptr;
  EXPECT_EQ(head->QueryInterface(IFormatAgent::kIid, &agent), results::kNoInterface);
  EXPECT_EQ(agent, nullptr);
  head->Release();
}

TEST_F(RecognizerCoreTest, ACreateInstanceForAForeignInterfaceDestroysTheRoot) {
  g_scripts[0].formats = {D(kElf, 0, 1, 4, 0, 100)};
  // Starts as a non-null value, so the null below proves that the call wrote it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(zun::CreateInstance<FormatRecognizer>(services_.locator(), IIORecognizer::kIid, &out,
                                                  testing::ScriptedTable(1)),
            results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // root_ is not used here, so the count equals the one from SetUp only if the refused root was
  // destroyed.
  EXPECT_EQ(LiveObjects::Count(), live_);
}

TEST(TraceListTest, ListsAreBracketedAndFollowTheLineBase) {
  zun::testing::TestTracer tracer;
  const std::vector<std::uint32_t> none, two{1, 2}, big{255};
  // An empty list keeps the spaces of both brackets, hence two of them.
  ZUN_TRACE_INFO(&tracer) << IdList(none);
  EXPECT_EQ(tracer.last(), "[  ]");
  ZUN_TRACE_INFO(&tracer) << IdList(two);
  EXPECT_EQ(tracer.last(), "[ 1, 2 ]");
  // The numbers are written with the line's own flags, so hex and showbase apply to the list as
  // well.
  ZUN_TRACE_INFO(&tracer) << std::hex << std::showbase << IdList(big);
  EXPECT_EQ(tracer.last(), "[ 0xff ]");
  const VerdictRecord records[] = {{7, 90, 0}, {8, 100, 1}};
  ZUN_TRACE_INFO(&tracer) << VerdictList(records);
  EXPECT_EQ(tracer.last(), "[ 7/90/0, 8/100/1 ]");
}

}  // namespace
}  // namespace zun::format_recognizer
