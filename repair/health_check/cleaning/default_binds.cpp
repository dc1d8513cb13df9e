#include "repair/health_check/cleaning/default_binds.h"

#include <algorithm>

#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health {
namespace {

// The game's order of mod folders for a file it looks up.
const char* const kListFolders[] = {"cstrike_schinese", "cstrike", "valve"};
constexpr const char* kListPath = "\\gfx\\shell\\kb_def.lst";
constexpr std::size_t kListLimit = 64u << 10;
// The game's line buffer: a longer command is cut there.
constexpr std::size_t kLongestCommand = 1023;

// The game's tokenizer takes every byte up to the space and every byte from
// 0x80 up for a blank (it compares a signed char).
bool isBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte >= 0x80;
}

std::string lastComponent(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

}  // namespace

// The list is read with the game's own tokenizer: quoted or bare words,
// "//" comments, a line a pair.
std::vector<DefaultBind> parseDefaultBinds(std::string_view list) {
    std::vector<DefaultBind> binds;
    for (const script::Command& line : script::commandsOf(list)) {
        if (line.tokens.size() < 2 || line.tokens[0].value.empty()) continue;
        binds.push_back({std::string(line.tokens[0].value), std::string(line.tokens[1].value)});
    }
    return binds;
}

bool usableDefault(std::string_view command) {
    for (const char c : command)
        if (c == '"' || c == ';' || static_cast<unsigned char>(c) < ' ') return false;
    const std::vector<script::Command> commands = script::commandsOf(command);
    if (commands.size() != 1 || commands[0].tokens.empty()) return false;
    // Whatever runs or defines other commands could carry a connect along.
    const std::string_view word = commands[0].tokens[0].value;
    for (const char* refused : {"connect", "retry", "exec", "alias", "bind"})
        if (sameIgnoringAsciiCase(word, refused)) return false;
    return true;
}

DefaultBinds DefaultBinds::read(Platform& platform, const std::string& gameFolder) {
    std::vector<std::vector<DefaultBind>> lists;
    for (const char* folder : kListFolders) {
        const auto list = platform.readFile(gameFolder + "\\" + folder + kListPath, kListLimit);
        if (list) lists.push_back(parseDefaultBinds(textOf(*list)));
    }
    return of(std::move(lists));
}

DefaultBinds DefaultBinds::of(std::vector<std::vector<DefaultBind>> listsInOrder) {
    DefaultBinds defaults;
    defaults.lists_ = std::move(listsInOrder);
    return defaults;
}

std::optional<std::string> DefaultBinds::forKey(std::string_view key) const {
    for (const auto& list : lists_)
        for (const DefaultBind& bind : list)
            if (sameIgnoringAsciiCase(bind.key, key))
                return usableDefault(bind.command) ? std::optional<std::string>(bind.command) : std::nullopt;
    return std::nullopt;
}

bool keepsPlayersBinds(const std::string& relative) {
    return sameIgnoringAsciiCase(lastComponent(relative), "config.cfg") &&
           relative.find_first_of("\\/") == relative.find_last_of("\\/");
}

std::string defaultBindCommand(std::string_view key, std::string_view command) {
    return "bind \"" + std::string(key) + "\" \"" + std::string(command) + "\"";
}

std::optional<std::string> restoreDefaultInstead(Hit& hit, const Bytes& file, const DefaultBinds& defaults) {
    if (hit.kind != HijackKind::BindConnect || hit.key.empty() || hit.begin >= hit.end || hit.end > file.size())
        return std::nullopt;
    for (const char c : hit.key)
        if (c == '"' || c == ';' || isBlank(c)) return std::nullopt;
    // The game counts quotes up to a command's ';': a command with an odd
    // count leaves the rest of its line quoted, a comment with a ';' in it
    // included. Its balanced replacement would let that rest run, so such a
    // command just goes.
    if (std::count(hit.content.begin(), hit.content.end(), '"') % 2 != 0) return std::nullopt;
    // Nor one the line buffer cut: what followed the cut ran apart from it.
    if (hit.content.size() >= kLongestCommand) return std::nullopt;
    // Nor one whose range takes other commands too (a script the game reads
    // two ways, cut differently by each): narrowed, it would leave them.
    for (const Hit::Part& part : hit.parts)
        if (part.begin == part.end) return std::nullopt;
    const auto command = defaults.forKey(hit.key);
    if (!command) return std::nullopt;
    // Only the command's own bytes change: its separators, a comment after
    // it and the line end stay where they are.
    const std::string_view removal = textOf(file).substr(hit.begin, hit.end - hit.begin);
    const std::size_t at = removal.find(hit.content);
    if (hit.content.empty() || at == std::string_view::npos) return std::nullopt;
    hit.begin += at;
    hit.end = hit.begin + hit.content.size();
    hit.replacement = defaultBindCommand(hit.key, *command);
    return command;
}

}  // namespace halvorn::health
