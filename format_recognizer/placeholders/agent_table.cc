#include "format_recognizer/placeholders/agent_table.h"

#include "format_recognizer/av_containers/container_agents.h"
#include "format_recognizer/media/media_agents.h"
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
constexpr FormatDescriptor kTextFormats[] = {
    {0xedc681b2, 0, 4, 4096, 100, 75, 0}, {0xf9558ca0, 0, 4, 4096, 100, 75, 0},
    {0x3b516e84, 0, 4, 4096, 100, 75, 0}, {0xbe515c02, 0, 4, 4096, 100, 75, 0},
    {0x6b292e1f, 0, 4, 4096, 100, 75, 0}, {0xe0919a60, 0, 4, 4096, 100, 75, 0},
    {0x5a0f32fe, 1, 4, 4096, 100, 75, 0}, {0xf469ff32, 1, 4, 4096, 100, 75, 0},
};
constexpr FormatDescriptor kScriptSyntax2Formats[] = {{0xf469ff32, 0, 4, 2048, 100, 75, 0}};
constexpr FormatDescriptor kVbsFormats[] = {{0x5a0f32fe, 0, 7, 2048, 100, 75, 0}};
constexpr FormatDescriptor kScriptCommentFormats[] = {
    {0x5a0f32fe, 0, 16, 512, 0, 50, 0},
    {0xf469ff32, 0, 16, 512, 0, 50, 0},
    {0x8940e804, 0, 16, 512, 0, 50, 0},
};

using ScriptSyntaxAgent = PlaceholderAgent<kScriptSyntaxFormats>;
using TextAgent = PlaceholderAgent<kTextFormats>;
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
