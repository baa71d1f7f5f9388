#include "format_recognizer/placeholders/agent_table.h"

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "format_recognizer/cabinet/office_container_agent.h"
#include "format_recognizer/compound_file/compound_file_agent.h"
#include "format_recognizer/executable/executable_agents.h"
#include "format_recognizer/signature/signature_agent.h"
#include "format_recognizer/zip/zip_container_agent.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t W = kWholeData;

constexpr FormatDescriptor kScriptSyntaxFormats[] = {{0x8940e804, 0, 16, 2048, 100, 75, 0}};
constexpr FormatDescriptor kFlvFormats[] = {{0xCF2F5C39, 0, 9, 9, 0, 100, 0}};
constexpr FormatDescriptor kJpegFormats[] = {{0xEA64948C, 0, 6, 0x10004, 50, 100, 0}};
constexpr FormatDescriptor kMatroskaFormats[] = {
    {0x8C3B251F, 0, 4, 8192, 50, 100, 0},
    {0x3BC0981B, 0, 4, 8192, 50, 100, 0},
};
constexpr FormatDescriptor kMp3Formats[] = {
    {0x17936359, 0, 10, 8192, 50, 100, 0},
    {0x263BE8D9, 0, 10, 8192, 50, 100, 0},
};
constexpr FormatDescriptor kQuickTimeFormats[] = {
    {0x7FD4BBB7, 0, 12, 8192, 50, 100, 0},
    {0xDB23212C, 0, 12, 8192, 50, 100, 0},
    {0xBD4D8B65, 0, 12, 8192, 50, 100, 0},
    {0xE857E01B, 0, 12, 8192, 50, 100, 0},
};
constexpr FormatDescriptor kRealMediaFormats[] = {
    {0x8C5D44E7, 1, 4, 4096, 50, 100, 0},
    {0xC30A37A5, 0, 4, 4096, 50, 100, 0},
};
constexpr FormatDescriptor kRiffFormats[] = {
    {0xF745BD92, 0, 4, 32, 0, 100, 0},
    {0x534DD3F0, 0, 4, 32, 0, 100, 0},
    {0xB6C6A9DE, 0, 4, 32, 0, 100, 0},
};
constexpr FormatDescriptor kRtmpFormats[] = {{0xF2A978D7, 0, 32, 4096, 50, 75, 0}};
constexpr FormatDescriptor kTextFormats[] = {
    {0xedc681b2, 0, 4, 4096, 100, 75, 0}, {0xf9558ca0, 0, 4, 4096, 100, 75, 0},
    {0x3b516e84, 0, 4, 4096, 100, 75, 0}, {0xbe515c02, 0, 4, 4096, 100, 75, 0},
    {0x6b292e1f, 0, 4, 4096, 100, 75, 0}, {0xe0919a60, 0, 4, 4096, 100, 75, 0},
    {0x5a0f32fe, 1, 4, 4096, 100, 75, 0}, {0xf469ff32, 1, 4, 4096, 100, 75, 0},
};
constexpr FormatDescriptor kMetafileFormats[] = {{0x392D588B, 0, 4, 512, 50, 100, 0}};
constexpr FormatDescriptor kAsfFormats[] = {
    {0x1A8D5446, 0, 16, W, 50, 100, 0},
    {0x7C2B193B, 0, 16, W, 50, 100, 0},
};
constexpr FormatDescriptor kMpegProgramStreamFormats[] = {{0xE2FE78F7, 0, 4, W, 50, 100, 0}};
constexpr FormatDescriptor kScriptSyntax2Formats[] = {{0xf469ff32, 0, 4, 2048, 100, 75, 0}};
constexpr FormatDescriptor kVbsFormats[] = {{0x5a0f32fe, 0, 7, 2048, 100, 75, 0}};
constexpr FormatDescriptor kScriptCommentFormats[] = {
    {0x5a0f32fe, 0, 16, 512, 0, 50, 0},
    {0xf469ff32, 0, 16, 512, 0, 50, 0},
    {0x8940e804, 0, 16, 512, 0, 50, 0},
};

using ScriptSyntaxAgent = PlaceholderAgent<kScriptSyntaxFormats>;
using FlvAgent = PlaceholderAgent<kFlvFormats>;
using JpegAgent = PlaceholderAgent<kJpegFormats>;
using MatroskaAgent = PlaceholderAgent<kMatroskaFormats>;
using Mp3Agent = PlaceholderAgent<kMp3Formats>;
using QuickTimeAgent = PlaceholderAgent<kQuickTimeFormats>;
using RealMediaAgent = PlaceholderAgent<kRealMediaFormats>;
using RiffAgent = PlaceholderAgent<kRiffFormats>;
using RtmpAgent = PlaceholderAgent<kRtmpFormats>;
using TextAgent = PlaceholderAgent<kTextFormats>;
using MetafileAgent = PlaceholderAgent<kMetafileFormats>;
using AsfAgent = PlaceholderIoAgent<kAsfFormats>;
using MpegProgramStreamAgent = PlaceholderIoAgent<kMpegProgramStreamFormats>;
using ScriptSyntaxAgent2 = PlaceholderAgent<kScriptSyntax2Formats>;
using VbsAgent = PlaceholderAgent<kVbsFormats>;
using ScriptCommentAgent = PlaceholderAgent<kScriptCommentFormats>;

constexpr AgentCreator kCreators[] = {
    &CreateAgent<OfficeContainerAgent>, &CreateAgent<ScriptSyntaxAgent>,
    &CreateAgent<FlvAgent>,             &CreateAgent<JpegAgent>,
    &CreateAgent<CafeBabeAgent>,        &CreateAgent<MatroskaAgent>,
    &CreateAgent<Mp3Agent>,             &CreateAgent<QuickTimeAgent>,
    &CreateAgent<ExecutableAgent>,      &CreateAgent<RealMediaAgent>,
    &CreateAgent<RiffAgent>,            &CreateAgent<RtmpAgent>,
    &CreateAgent<SignatureAgent>,       &CreateAgent<TextAgent>,
    &CreateAgent<MetafileAgent>,        &CreateAgent<ZipContainerAgent>,
    &CreateAgent<AsfAgent>,             &CreateAgent<CompoundFileAgent>,
    &CreateAgent<MpegProgramStreamAgent>, &CreateAgent<DiscImageAgent>,
    &CreateAgent<ScriptSyntaxAgent2>,   &CreateAgent<VbsAgent>,
    &CreateAgent<ScriptCommentAgent>,
};
static_assert(std::size(kCreators) == kAgentCount);

}  // namespace

std::span<const AgentCreator> AgentCreatorTable() noexcept { return kCreators; }

}  // namespace zun::format_recognizer
