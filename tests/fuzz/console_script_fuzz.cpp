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

namespace {

// Hits in order, apart and inside the file, a chain's parts too; a row
// that could not be fully checked stands for no bytes.
void checkRanges(const std::vector<Hit>& hits, std::size_t size) {
    std::size_t last = 0;
    for (const Hit& hit : hits) {
        if (hit.kind == HijackKind::Unchecked) {
            if (hit.begin != hit.end) std::abort();
            continue;
        }
        if (hit.begin >= hit.end || hit.end > size || hit.begin < last) std::abort();
        last = hit.end;
        for (const Hit::Part& part : hit.parts)
            if (part.begin > part.end || part.end > size) std::abort();
    }
}

bool connects(const std::vector<Hit>& hits) {
    for (const Hit& hit : hits)
        if (hit.kind != HijackKind::Unchecked) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    // Both readings: as the file comes, and as exec reads it line by line
    // when the buffer is full enough (any file can be).
    for (const std::size_t bufferBefore : {std::size_t(0), script::kCommandBuffer}) {
        const std::vector<Hit> hits = findHits(FileFormat::Config, file, nullptr, bufferBefore);
        checkRanges(hits, file.size());
        const Bytes cleaned = withoutHits(file, hits);
        if (connects(findHits(FileFormat::Config, cleaned, nullptr, bufferBefore))) std::abort();
    }
    // Read again beside another script the game runs (the input's first
    // half): its aliases may make more hits, and none may be left after.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view other = text.substr(0, size / 2);
    const Bytes second(data + size / 2, data + size);
    const std::string_view secondText = text.substr(size / 2);
    const script::AliasSets both = script::aliasesOf({other, secondText});
    const std::vector<Hit> joint = findHits(FileFormat::Config, second, &both);
    checkRanges(joint, second.size());
    const Bytes jointCleaned = withoutHits(second, joint);
    const std::string_view jointText(reinterpret_cast<const char*>(jointCleaned.data()), jointCleaned.size());
    const script::AliasSets after = script::aliasesOf({other, jointText});
    if (connects(findHits(FileFormat::Config, jointCleaned, &after))) std::abort();
    const script::Reader reader(text);
    for (const auto& exec : reader.execs())
        for (const std::string& candidate : script::execCandidates(exec.name))
            if (candidate.find("..") != std::string::npos || candidate.find(':') != std::string::npos) std::abort();
    return 0;
}
