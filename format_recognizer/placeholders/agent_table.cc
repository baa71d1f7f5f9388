/*
 * Lists one creator function per agent and hands the list out as a read-only span. A caller picks
 * an entry by agent number and calls it with a service locator to get a new agent.
 */
#include "format_recognizer/placeholders/agent_table.h"

#include "format_recognizer/av_containers/container_agents.h"
#include "format_recognizer/media/media_agents.h"
#include "format_recognizer/placeholders/placeholder_agents.h"
#include "format_recognizer/cabinet/office_container_agent.h"
#include "format_recognizer/compound_file/compound_file_agent.h"
#include "format_recognizer/executable/executable_agents.h"
#include "format_recognizer/script_syntax/script_syntax_agents.h"
#include "format_recognizer/signature/signature_agent.h"
#include "format_recognizer/text/script_comment_agent.h"
#include "format_recognizer/text/text_agent.h"
#include "format_recognizer/zip/zip_container_agent.h"

namespace zun::format_recognizer {
namespace {

// The order is the contract: a place in this list is an agent number, and callers index it with
// fixed numbers. A new agent therefore belongs at the end, together with a larger kAgentCount.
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
// Stops the build if an entry is added or lost without the count; a swapped order is not noticed.
static_assert(std::size(kCreators) == kAgentCount);

}  // namespace

// The span refers to a static array and stays valid for the whole run.
std::span<const AgentCreator> AgentCreatorTable() noexcept { return kCreators; }

}  // namespace zun::format_recognizer
