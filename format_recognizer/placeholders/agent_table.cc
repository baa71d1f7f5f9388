#include "format_recognizer/placeholders/agent_table.h"

#include "format_recognizer/placeholders/placeholder_agents.h"
#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/signature/signature_agent.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t W = kWholeData;

constexpr FormatDescriptor kOfficeContainerFormats[] = {
    {0x1234B771, 0, 4, W, 50, 100, 0},
    {0x47AD5662, 0, 4, W, 50, 100, 0},
    {0x6CBA4603, 0, 4, W, 50, 100, 0},
    {0x90E032D2, 0, 4, W, 50, 100, 0},
};
constexpr FormatDescriptor kFlvFormats[] = {{0xCF2F5C39, 0, 9, 9, 0, 100, 0}};
constexpr FormatDescriptor kJpegFormats[] = {{0xEA64948C, 0, 6, 0x10004, 50, 100, 0}};
constexpr FormatDescriptor kCafeBabeFormats[] = {
    {0xD716CC51, 0, 4, 8, 0, 100, 0},
    {0x51D5C2E0, 1, 4, 8, 0, 100, 0},
};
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
constexpr FormatDescriptor kExecutableFormats[] = {
    {0xF0033BAD, 0, 2, 4096, 50, 100, 0}, {0xEF620987, 0, 2, 4096, 50, 100, 0},
    {0x721343EB, 0, 2, 4096, 50, 100, 0}, {0xE0242A0C, 0, 2, 4096, 50, 100, 0},
    {0x24A3462D, 0, 2, 4096, 50, 100, 0}, {0xC22C8445, 0, 2, 4096, 50, 100, 0},
    {0x71C08127, 0, 2, W, 50, 100, 0},    {0x42A68202, 0, 2, W, 50, 100, 0},
    {0xD5E87558, 0, 2, W, 50, 100, 0},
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
constexpr FormatDescriptor kMetafileFormats[] = {{0x392D588B, 0, 4, 512, 50, 100, 0}};
constexpr FormatDescriptor kZipContainerFormats[] = {
    {0x62F69FE6, 0, 4, 0xC800, 50, 100, 0}, {0x5595F36F, 0, 4, 0xC800, 50, 100, 0},
    {0x00529C9A, 0, 4, 0xC800, 50, 100, 0}, {0x3AA3D4CE, 0, 4, 0xC800, 50, 100, 0},
    {0x2BCE6658, 0, 4, 0xC800, 50, 100, 0}, {0x2E4DE2CE, 0, 4, 0xC800, 50, 100, 0},
    {0x461382B3, 0, 4, 0xC800, 50, 100, 0}, {0x43900625, 0, 4, 0xC800, 50, 100, 0},
    {0x79852277, 0, 4, 0xC800, 50, 100, 0}, {0x1458C69C, 0, 4, 0xC800, 50, 100, 0},
    {0x36C4B4B0, 0, 4, 0xC800, 50, 100, 0}, {0x5B19505B, 0, 4, 0xC800, 50, 100, 0},
    {0x84E7DB0D, 0, 4, 0xC800, 50, 100, 0}, {0x6CACB64F, 0, 4, 0xC800, 50, 100, 0},
    {0xE64CC64B, 0, 4, 0xC800, 50, 100, 0}, {0xF1362206, 0, 4, 0xC800, 50, 100, 0},
    {0x8B9122A0, 0, 4, 0xC800, 50, 100, 0}, {0x9CEBC6ED, 0, 4, 0xC800, 50, 100, 0},
    {0xA90D508C, 0, 4, 0xC800, 50, 100, 0}, {0xC4D0B467, 0, 4, 0xC800, 50, 100, 0},
    {0xD8CB0DC8, 0, 4, 0xC800, 50, 100, 0}, {0x7168FACB, 0, 4, 0xC800, 50, 100, 0},
    {0xEF0C6F68, 0, 4, 0xC800, 50, 100, 0}, {0x76053ED2, 0, 4, 0xC800, 50, 100, 0},
    {0x1B2AAC38, 0, 4, 0xC800, 50, 100, 0},
};
constexpr FormatDescriptor kAsfFormats[] = {
    {0x1A8D5446, 0, 16, W, 50, 100, 0},
    {0x7C2B193B, 0, 16, W, 50, 100, 0},
};
constexpr FormatDescriptor kCompoundFileFormats[] = {
    {0xBCB116DA, 0, 8, W, 50, 100, 0}, {0x7556BAE4, 0, 8, W, 50, 100, 0},
    {0xF6853F23, 0, 8, W, 50, 100, 0}, {0x56F0A357, 0, 8, W, 50, 100, 0},
    {0x20F03A11, 0, 8, W, 50, 100, 0}, {0xA9537B05, 0, 8, W, 50, 100, 0},
    {0xF3D1EBED, 0, 8, W, 50, 100, 0}, {0x7AABF6C6, 0, 8, W, 50, 100, 0},
    {0xE4C7A405, 0, 8, W, 50, 100, 0},
};
constexpr FormatDescriptor kMpegProgramStreamFormats[] = {{0xE2FE78F7, 0, 4, W, 50, 100, 0}};
constexpr FormatDescriptor kDiscImageFormats[] = {{0x19E63EC9, 0, 0x8006, W, 50, 100, 0}};

using OfficeContainerAgent = PlaceholderIoAgent<kOfficeContainerFormats>;
using FlvAgent = PlaceholderAgent<kFlvFormats>;
using JpegAgent = PlaceholderAgent<kJpegFormats>;
using CafeBabeAgent = PlaceholderAgent<kCafeBabeFormats>;
using MatroskaAgent = PlaceholderAgent<kMatroskaFormats>;
using Mp3Agent = PlaceholderAgent<kMp3Formats>;
using QuickTimeAgent = PlaceholderAgent<kQuickTimeFormats>;
using ExecutableAgent = PlaceholderIoAgent<kExecutableFormats>;
using RealMediaAgent = PlaceholderAgent<kRealMediaFormats>;
using RiffAgent = PlaceholderAgent<kRiffFormats>;
using RtmpAgent = PlaceholderAgent<kRtmpFormats>;
using MetafileAgent = PlaceholderAgent<kMetafileFormats>;
using ZipContainerAgent = PlaceholderAgent<kZipContainerFormats>;
using AsfAgent = PlaceholderIoAgent<kAsfFormats>;
using CompoundFileAgent = PlaceholderIoAgent<kCompoundFileFormats>;
using MpegProgramStreamAgent = PlaceholderIoAgent<kMpegProgramStreamFormats>;
using DiscImageAgent = PlaceholderIoAgent<kDiscImageFormats>;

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
