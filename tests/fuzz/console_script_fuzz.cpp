// libFuzzer target for the console script reader (tools/fuzz-script.sh):
// any bytes give hits in order, apart and inside the file, and once they
// are removed nothing connects, alone or beside another script's aliases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/rules.h"

using namespace halvorn;
using namespace halvorn::health;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    const std::vector<Hit> hits = findHits(FileFormat::Config, file);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].begin >= hits[i].end || hits[i].end > file.size()) std::abort();
        if (i > 0 && hits[i - 1].end > hits[i].begin) std::abort();
    }
    const Bytes cleaned = withoutHits(file, hits);
    if (!findHits(FileFormat::Config, cleaned).empty()) std::abort();
    // Read again beside another script the game runs (the input's first
    // half): its aliases may make more hits, and none may be left after.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view other = text.substr(0, size / 2);
    const Bytes second(data + size / 2, data + size);
    const std::string_view secondText = text.substr(size / 2);
    const script::AliasTargets both = script::aliasesOf({other, secondText});
    const std::vector<Hit> joint = findHits(FileFormat::Config, second, &both);
    for (std::size_t i = 0; i < joint.size(); ++i) {
        if (joint[i].begin >= joint[i].end || joint[i].end > second.size()) std::abort();
        if (i > 0 && joint[i - 1].end > joint[i].begin) std::abort();
    }
    const Bytes jointCleaned = withoutHits(second, joint);
    const std::string_view jointText(reinterpret_cast<const char*>(jointCleaned.data()), jointCleaned.size());
    const script::AliasTargets after = script::aliasesOf({other, jointText});
    if (!findHits(FileFormat::Config, jointCleaned, &after).empty()) std::abort();
    const script::Reader reader(text);
    for (const auto& exec : reader.execs())
        for (const std::string& candidate : script::execCandidates(exec.name))
            if (candidate.find("..") != std::string::npos || candidate.find(':') != std::string::npos) std::abort();
    return 0;
}
