// Writes the KeyValues fixtures, their cleaned versions and where this
// program's reader puts every item and every removal, for an independent
// reader (keyvalues_vdf_check.py) to hold them against.
//
// Usage: keyvalues_vdf_fixtures <folder>. The folder gets <name>.orig,
// <name>.clean and manifest.txt, tab-separated lines:
//   file <name>
//   item <path> <begin> <end>      every item; path = indexes from the top, dot-joined
//   removed <path> <begin> <end>   the item each cleanable hit removes, and the bytes it takes
//   listed <path>                  a hit that is only listed
#include <cstdio>
#include <string>
#include <vector>

#include "health_fixtures.h"
#include "repair/health_check/parsing/key_values.h"
#include "repair/health_check/rules.h"

using namespace halvorn;
using namespace halvorn::health;

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

struct Located {
    std::string path;
    const keyvalues::Item* item;
};

void flatten(const std::vector<keyvalues::Item>& items, const std::string& prefix, std::vector<Located>& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string path = prefix.empty() ? std::to_string(i) : prefix + "." + std::to_string(i);
        out.push_back({path, &items[i]});
        flatten(items[i].children, path, out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::string manifest;
    for (const fixtures::KeyValuesFixture& fixture : fixtures::keyValuesFixtures()) {
        const auto items = keyvalues::parse(fixture.text);
        if (!items) {
            std::fprintf(stderr, "%s: not well formed\n", fixture.name);
            return 1;
        }
        std::vector<Located> all;
        flatten(*items, "", all);
        manifest += std::string("file\t") + fixture.name + "\n";
        for (const Located& l : all)
            manifest += "item\t" + l.path + "\t" + std::to_string(l.item->begin) + "\t" + std::to_string(l.item->end) + "\n";

        const Bytes file(fixture.text.begin(), fixture.text.end());
        std::vector<Hit> removed;
        for (const Hit& hit : findHits(fixture.format, file)) {
            std::string path = "?";
            for (const Located& l : all) {
                const keyvalues::Range range = keyvalues::removalRange(fixture.text, *l.item);
                const bool removes = cleanable(hit.kind) && range.begin == hit.begin && range.end == hit.end;
                if (removes || (!cleanable(hit.kind) && l.item->begin == hit.begin)) path = l.path;
            }
            if (cleanable(hit.kind)) {
                removed.push_back(hit);
                manifest += "removed\t" + path + "\t" + std::to_string(hit.begin) + "\t" + std::to_string(hit.end) + "\n";
            } else {
                manifest += "listed\t" + path + "\n";
            }
        }
        const Bytes clean = withoutHits(file, removed);
        if (!writeFile(folder + "/" + fixture.name + ".orig", fixture.text) ||
            !writeFile(folder + "/" + fixture.name + ".clean", std::string(clean.begin(), clean.end()))) {
            std::fprintf(stderr, "cannot write to %s\n", folder.c_str());
            return 1;
        }
    }
    return writeFile(folder + "/manifest.txt", manifest) ? 0 : 1;
}
