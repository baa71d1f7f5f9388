#include "format_recognizer/placeholders/agent_table.h"

#include "format_recognizer/av_containers/container_agents.h"
#include "format_recognizer/media/media_agents.h"
#include "format_recognizer/placeholders/placeholder_agents.h"
#include "format_recognizer/signature/signature_agent.h"

namespace zun::format_recognizer {
namespace {

constexpr std::uint32_t W = kWholeData;

constexpr FormatDescriptor kOfficeContainerFormats[] = {
    {0x1234B771, 0, 4, W, 50, 100, 0},
    {0x47AD5662, 0, 4, W, 50, 100, 0},
    {0x6CBA4603, 0, 4, W, 50, 100, 0},
    {0x90E032D2, 0, 4, W, 50, 100, 0},
};
constexpr FormatDescriptor kScriptSyntaxFormats[] = {{0x8940e804, 0, 16, 2048, 100, 75, 0}};
constexpr FormatDescriptor kCafeBabeFormats[] = {
    {0xD716CC51, 0, 4, 8, 0, 100, 0},
    {0x51D5C2E0, 1, 4, 8, 0, 100, 0},
};
constexpr FormatDescriptor kExecutableFormats[] = {
    {0xF0033BAD, 0, 2, 4096, 50, 100, 0}, {0xEF620987, 0, 2, 4096, 50, 100, 0},
    {0x721343EB, 0, 2, 4096, 50, 100, 0}, {0xE0242A0C, 0, 2, 4096, 50, 100, 0},
    {0x24A3462D, 0, 2, 4096, 50, 100, 0}, {0xC22C8445, 0, 2, 4096, 50, 100, 0},
    {0x71C08127, 0, 2, W, 50, 100, 0},    {0x42A68202, 0, 2, W, 50, 100, 0},
    {0xD5E87558, 0, 2, W, 50, 100, 0},
};
constexpr FormatDescriptor kTextFormats[] = {
    {0xedc681b2, 0, 4, 4096, 100, 75, 0}, {0xf9558ca0, 0, 4, 4096, 100, 75, 0},
    {0x3b516e84, 0, 4, 4096, 100, 75, 0}, {0xbe515c02, 0, 4, 4096, 100, 75, 0},
    {0x6b292e1f, 0, 4, 4096, 100, 75, 0}, {0xe0919a60, 0, 4, 4096, 100, 75, 0},
    {0x5a0f32fe, 1, 4, 4096, 100, 75, 0}, {0xf469ff32, 1, 4, 4096, 100, 75, 0},
};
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
constexpr FormatDescriptor kCompoundFileFormats[] = {
    {0xBCB116DA, 0, 8, W, 50, 100, 0}, {0x7556BAE4, 0, 8, W, 50, 100, 0},
    {0xF6853F23, 0, 8, W, 50, 100, 0}, {0x56F0A357, 0, 8, W, 50, 100, 0},
    {0x20F03A11, 0, 8, W, 50, 100, 0}, {0xA9537B05, 0, 8, W, 50, 100, 0},
    {0xF3D1EBED, 0, 8, W, 50, 100, 0}, {0x7AABF6C6, 0, 8, W, 50, 100, 0},
    {0xE4C7A405, 0, 8, W, 50, 100, 0},
};
constexpr FormatDescriptor kDiscImageFormats[] = {{0x19E63EC9, 0, 0x8006, W, 50, 100, 0}};
constexpr FormatDescriptor kScriptSyntax2Formats[] = {{0xf469ff32, 0, 4, 2048, 100, 75, 0}};
constexpr FormatDescriptor kVbsFormats[] = {{0x5a0f32fe, 0, 7, 2048, 100, 75, 0}};
constexpr FormatDescriptor kScriptCommentFormats[] = {
    {0x5a0f32fe, 0, 16, 512, 0, 50, 0},
    {0xf469ff32, 0, 16, 512, 0, 50, 0},
    {0x8940e804, 0, 16, 512, 0, 50, 0},
};

using OfficeContainerAgent = PlaceholderIoAgent<kOfficeContainerFormats>;
using ScriptSyntaxAgent = PlaceholderAgent<kScriptSyntaxFormats>;
using CafeBabeAgent = PlaceholderAgent<kCafeBabeFormats>;
using ExecutableAgent = PlaceholderIoAgent<kExecutableFormats>;
using TextAgent = PlaceholderAgent<kTextFormats>;
using ZipContainerAgent = PlaceholderAgent<kZipContainerFormats>;
using CompoundFileAgent = PlaceholderIoAgent<kCompoundFileFormats>;
using DiscImageAgent = PlaceholderIoAgent<kDiscImageFormats>;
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
