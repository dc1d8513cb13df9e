#include "repair/health_check/parsing/console_script.h"

#include <algorithm>
#include <map>

#include "repair/health_check/own_network.h"
#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health::script {
namespace {

// The game's line buffer holds 1,024 bytes with the closing NUL.
constexpr std::size_t kLineBuffer = 1024;
// A token this long (with its NUL) stops the tokenizer, as does the 80th.
constexpr std::size_t kTokenLimit = 516;
constexpr std::size_t kMostTokens = 80;
// Bodies inside bodies: real scripts nest two or three deep.
constexpr int kDeepest = 8;
// Alias definitions looked at in one script, far beyond any real one.
constexpr std::size_t kMostAliases = 8192;

bool isBlank(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b >= 0x80;
}

bool isOwnToken(char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ',' || c == ':';
}

std::string lowered(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The second step: one command's tokens.
void tokenize(std::string_view text, Command& command) {
    std::size_t pos = command.begin;
    const std::size_t end = command.end;
    while (command.tokens.size() < kMostTokens) {
        while (pos < end && isBlank(text[pos])) ++pos;
        if (pos >= end) return;
        if (text[pos] == '/' && pos + 1 < end && text[pos + 1] == '/') {
            command.comment = pos;
            return;
        }
        Token token;
        token.begin = pos;
        if (text[pos] == '"') {
            const std::size_t close = text.substr(0, end).find('"', pos + 1);
            const std::size_t valueEnd = close == std::string_view::npos ? end : close;
            token.value = text.substr(pos + 1, valueEnd - pos - 1);
            pos = close == std::string_view::npos ? end : close + 1;
        } else if (isOwnToken(text[pos])) {
            token.value = text.substr(pos, 1);
            ++pos;
        } else {
            const std::size_t start = pos;
            do ++pos;
            while (pos < end && !isBlank(text[pos]) && !isOwnToken(text[pos]));
            token.value = text.substr(start, pos - start);
        }
        token.end = pos;
        if (token.value.size() + 1 >= kTokenLimit) return;
        command.tokens.push_back(token);
    }
}

void mergeTarget(std::optional<std::string>& into, const std::optional<std::string>& found) {
    if (found && (!into || (into->empty() && !found->empty()))) into = found;
}

bool isCommand(const Command& command, std::string_view name) {
    return !command.tokens.empty() && sameIgnoringAsciiCase(command.tokens[0].value, name);
}

}  // namespace

std::string_view readPart(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::vector<Command> commandsOf(std::string_view whole) {
    const std::string_view text = readPart(whole);
    std::vector<Command> commands;
    std::size_t pos = 0;
    int line = 1;
    bool afterCut = false;
    while (pos < text.size()) {
        // The first step: where the command buffer ends this command.
        int quotes = 0;
        std::size_t i = pos;
        for (; i < text.size(); ++i) {
            if (text[i] == '"') ++quotes;
            if (quotes % 2 == 0 && text[i] == ';') break;
            if (text[i] == '\n') break;
        }
        Command command;
        command.begin = pos;
        command.line = line;
        command.startsAfterCut = afterCut;
        if (i - pos > kLineBuffer - 1) {
            command.end = pos + kLineBuffer - 1;
            command.next = command.end + 1;
            command.ends = End::Overlong;
        } else {
            command.end = i;
            command.next = i < text.size() ? i + 1 : i;
            command.ends = i == text.size() ? End::Text : text[i] == ';' ? End::Semicolon : End::LineFeed;
        }
        if (command.ends == End::LineFeed) ++line;
        afterCut = command.ends == End::Overlong;
        tokenize(text, command);
        pos = command.next;
        commands.push_back(std::move(command));
    }
    return commands;
}

std::string bodyOf(const Command& command) {
    std::string body;
    for (std::size_t i = 2; i < command.tokens.size(); ++i) {
        if (i > 2) body += ' ';
        body += command.tokens[i].value;
    }
    return body;
}

std::string addressOf(std::string_view text, const Command& command) {
    if (command.tokens.size() < 2) return {};
    const Token& first = command.tokens[1];
    if (command.tokens.size() == 2 && text[first.begin] == '"') return std::string(first.value);
    return std::string(text.substr(first.begin, command.tokens.back().end - first.begin));
}

// ---- what a script runs -------------------------------------------------------

namespace {

// What running one command leads to: a connect it makes itself (an empty
// address for a retry), and the names it runs that may be aliases.
struct Reach {
    std::optional<std::string> direct;
    std::vector<std::string> calls;
};

bool connectsItself(const Command& command) {
    if (!isCommand(command, "connect")) return false;
    for (std::size_t i = 1; i < command.tokens.size(); ++i)
        if (!command.tokens[i].value.empty()) return true;
    return false;
}

void reachOf(std::string_view text, const Command& command, int depth, Reach& reach) {
    if (command.tokens.empty()) return;
    if (isCommand(command, "retry")) {
        mergeTarget(reach.direct, std::string());
    } else if (isCommand(command, "connect")) {
        if (!connectsItself(command)) return;
        // Judged on the tokens alone: a bind or an alias hands the game its
        // text joined with blanks ("192.168.1.20 : 27015").
        std::string tokens;
        for (std::size_t i = 1; i < command.tokens.size(); ++i) tokens += command.tokens[i].value;
        if (!isOwnNetworkAddress(tokens)) mergeTarget(reach.direct, addressOf(text, command));
    } else if (isCommand(command, "bind") || isCommand(command, "alias")) {
        // A bind runs its text when the key is pressed, an alias when it is
        // named; either way the script has armed a connect.
        if (command.tokens.size() < 3 || depth >= kDeepest) return;
        const std::string body = bodyOf(command);
        for (const Command& inner : commandsOf(body)) reachOf(body, inner, depth + 1, reach);
    } else {
        reach.calls.push_back(lowered(command.tokens[0].value));
    }
}

Reach reachOfText(std::string_view text, int depth) {
    Reach reach;
    for (const Command& command : commandsOf(text)) reachOf(text, command, depth, reach);
    return reach;
}

}  // namespace

Reader::Reader(std::string_view text, const AliasTargets* elsewhere)
    : text_(text), commands_(commandsOf(text)), elsewhere_(elsewhere) {
    for (const Command& command : commands_) {
        if (isCommand(command, "alias") && command.tokens.size() >= 2 && aliases_.size() < kMostAliases)
            aliases_.push_back({lowered(command.tokens[1].value), bodyOf(command)});
        if ((isCommand(command, "alias") || isCommand(command, "bind")) && command.tokens.size() >= 3)
            collectAliases(bodyOf(command), 1);
    }
    // Which aliases connect, through other aliases: a name's target can only
    // grow (nothing, a retry, an address), and each time it does, the
    // aliases that run it are looked at again; a cycle adds nothing, so it ends.
    std::vector<Reach> reaches;
    reaches.reserve(aliases_.size());
    for (const Definition& alias : aliases_) reaches.push_back(reachOfText(alias.body, 1));
    std::map<std::string, std::vector<std::size_t>, std::less<>> callers;
    for (std::size_t i = 0; i < reaches.size(); ++i)
        for (const std::string& call : reaches[i].calls) callers[call].push_back(i);
    std::vector<std::string> grown;
    auto improve = [&](const std::string& name, const std::optional<std::string>& found) {
        std::optional<std::string>& target = aliasTargets_[name];
        const std::optional<std::string> before = target;
        mergeTarget(target, found);
        if (target != before) grown.push_back(name);
    };
    for (std::size_t i = 0; i < aliases_.size(); ++i) improve(aliases_[i].name, reaches[i].direct);
    while (!grown.empty()) {
        const std::string name = std::move(grown.back());
        grown.pop_back();
        const std::optional<std::string> target = aliasTargets_[name];
        if (const auto found = callers.find(name); found != callers.end())
            for (std::size_t caller : found->second) improve(aliases_[caller].name, target);
    }
}

void Reader::collectAliases(std::string_view text, int depth) {
    if (depth >= kDeepest) return;
    for (const Command& command : commandsOf(text)) {
        if (isCommand(command, "alias") && command.tokens.size() >= 2 && aliases_.size() < kMostAliases)
            aliases_.push_back({lowered(command.tokens[1].value), bodyOf(command)});
        if ((isCommand(command, "alias") || isCommand(command, "bind")) && command.tokens.size() >= 3)
            collectAliases(bodyOf(command), depth + 1);
    }
}

std::optional<std::string> Reader::aliasConnects(std::string_view name) const {
    std::optional<std::string> target;
    if (const auto own = aliasTargets_.find(name); own != aliasTargets_.end()) target = own->second;
    if (elsewhere_)
        if (const auto other = elsewhere_->find(name); other != elsewhere_->end()) mergeTarget(target, other->second);
    return target;
}

std::optional<std::string> Reader::connectOf(const Command& command) const {
    Reach reach;
    reachOf(text_, command, 0, reach);
    std::optional<std::string> target = reach.direct;
    for (const std::string& call : reach.calls) mergeTarget(target, aliasConnects(call));
    return target;
}

std::vector<Reader::Exec> Reader::execs() const {
    std::vector<Exec> found;
    for (const Command& command : commands_) {
        if (isCommand(command, "exec") && command.tokens.size() == 2) {
            found.push_back({std::string(command.tokens[1].value), Exec::By::Script, {}});
        } else if (command.tokens.size() >= 3 && (isCommand(command, "bind") || isCommand(command, "alias"))) {
            const Exec::By by = isCommand(command, "bind") ? Exec::By::Bind : Exec::By::Alias;
            collectExecs(bodyOf(command), by, std::string(command.tokens[1].value), 1, found);
        }
    }
    std::vector<Exec> once;
    for (Exec& exec : found) {
        bool seen = false;
        for (const Exec& kept : once) seen = seen || sameIgnoringAsciiCase(kept.name, exec.name);
        if (!seen) once.push_back(std::move(exec));
    }
    return once;
}

void Reader::collectExecs(std::string_view text, Exec::By by, const std::string& key, int depth,
                          std::vector<Exec>& out) const {
    if (depth >= kDeepest) return;
    for (const Command& command : commandsOf(text)) {
        if (isCommand(command, "exec") && command.tokens.size() == 2)
            out.push_back({std::string(command.tokens[1].value), by, key});
        else if (command.tokens.size() >= 3 && (isCommand(command, "bind") || isCommand(command, "alias")))
            collectExecs(bodyOf(command), by, key, depth + 1, out);
    }
}

AliasTargets aliasesOf(const std::vector<std::string_view>& scripts) {
    // The scripts one after another, each as far as the game reads it and
    // on lines of its own, make one script whose aliases are all of theirs;
    // the reader settles chains across files as it does within one.
    std::string joined;
    for (std::string_view script : scripts) {
        joined += readPart(script);
        joined += '\n';
    }
    return Reader(joined).ownAliases();
}

std::optional<std::string> connectIn(std::string_view script, const AliasTargets* elsewhere) {
    const Reader reader(script, elsewhere);
    std::optional<std::string> found;
    for (const Command& command : reader.commands()) {
        mergeTarget(found, reader.connectOf(command));
        if (found && !found->empty()) break;
    }
    return found;
}

// ---- exec ------------------------------------------------------------------------

std::vector<std::string> execCandidates(std::string_view name) {
    if (name.empty() || name.front() == '/') return {};
    for (std::string_view refused : {"\\", ":", "~", ".."})
        if (name.find(refused) != std::string_view::npos) return {};
    const std::string_view file = name.substr(name.rfind('/') + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = file.substr(dot + 1);
    if (!sameIgnoringAsciiCase(extension, "cfg") && !sameIgnoringAsciiCase(extension, "rc")) return {};
    // The folder part as a relative path of ours: one backslash between
    // names, "." parts dropped.
    std::string relative;
    std::size_t pos = 0;
    while (pos <= name.size()) {
        const std::size_t slash = std::min(name.find('/', pos), name.size());
        const std::string_view part = name.substr(pos, slash - pos);
        if (!part.empty() && part != ".") {
            if (!relative.empty()) relative += '\\';
            relative += part;
        }
        pos = slash + 1;
    }
    if (relative.empty()) return {};
    std::vector<std::string> candidates;
    for (const char* folder : {"cstrike_schinese", "cstrike", "valve"}) candidates.push_back(std::string(folder) + "\\" + relative);
    return candidates;
}

// ---- words, for other readers -------------------------------------------------------

Words wordsOf(std::string_view command) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!command.empty() && blank(command.front())) command.remove_prefix(1);
    while (!command.empty() && blank(command.back())) command.remove_suffix(1);
    Words words;
    std::size_t restBegin = 0;
    if (!command.empty() && command[0] == '"') {
        const std::size_t close = command.find('"', 1);
        const std::size_t nameEnd = close == std::string_view::npos ? command.size() : close;
        words.name = command.substr(1, nameEnd - 1);
        restBegin = close == std::string_view::npos ? command.size() : close + 1;
    } else {
        std::size_t nameEnd = 0;
        while (nameEnd < command.size() && !blank(command[nameEnd])) ++nameEnd;
        words.name = command.substr(0, nameEnd);
        restBegin = nameEnd;
    }
    words.rest = command.substr(restBegin);
    while (!words.rest.empty() && blank(words.rest.front())) words.rest.remove_prefix(1);
    return words;
}

}  // namespace halvorn::health::script
