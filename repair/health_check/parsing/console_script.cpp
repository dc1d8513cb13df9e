#include "repair/health_check/parsing/console_script.h"

#include <algorithm>
#include <map>
#include <set>

#include "repair/health_check/own_network.h"
#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health::script {
namespace {

// The game's line buffer holds 1,024 bytes with the closing NUL.
constexpr std::size_t kLineBuffer = 1024;
// A token this long (with its NUL) stops the tokenizer, as does the 80th.
constexpr std::size_t kTokenLimit = 516;
constexpr std::size_t kMostTokens = 80;
// The bytes of bind and alias texts one script may make the reader
// tokenize, definitions inside definitions included: real scripts use a
// few kilobytes, a planted one could make the work grow without end.
constexpr std::size_t kWorkBudget = std::size_t(256) << 10;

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
void tokenize(std::string_view text, Command& command, HighBytes highBytes) {
    // Inside a word a byte from 0x80 up ends it in the Quake lineage and the
    // client rebuild (signed c > 32), and continues it in build 6152
    // (c < 0 || c > 32).
    const auto inWord = [highBytes](char c) {
        const auto b = static_cast<unsigned char>(c);
        return !isOwnToken(c) && b > 0x20 && (b < 0x80 || highBytes == HighBytes::ContinueIt);
    };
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
            while (pos < end && inWord(text[pos]));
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

bool highBytesMatter(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80 && static_cast<unsigned char>(text[i - 1]) > 0x20 &&
            static_cast<unsigned char>(text[i - 1]) < 0x80)
            return true;
    return false;
}

std::vector<Command> commandsOf(std::string_view whole, HighBytes highBytes, LongCommands longCommands) {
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
        command.end = i;
        command.next = i < text.size() ? i + 1 : i;
        command.ends = i == text.size() ? End::Text : text[i] == ';' ? End::Semicolon : End::LineFeed;
        if (i - pos > kLineBuffer - 1) {
            command.end = pos + kLineBuffer - 1;
            if (longCommands == LongCommands::RestDropped) {
                command.dropped = i - command.end;
            } else {
                command.next = command.end + 1;
                command.ends = End::Overlong;
            }
        }
        if (command.ends == End::LineFeed) ++line;
        afterCut = command.ends == End::Overlong;
        tokenize(text, command, highBytes);
        pos = command.next;
        commands.push_back(std::move(command));
    }
    return commands;
}

bool readsLineByLine(std::size_t fileSize, std::size_t bufferBefore) {
    // Cmd_Exec_f (ReHLDS cmd.cpp): "cmd_text.cursize + nAddLen + 2 <
    // cmd_text.maxsize" hands the file over at once; otherwise line by line.
    return bufferBefore + fileSize + 2 >= kCommandBuffer;
}

namespace {

// COM_ParseLine (ReHLDS common.cpp, the code outside REHLDS_FIXES; the
// client rebuild has the same) compares a signed char with ' ': every byte
// below 0x20, TAB included, and every byte from 0x80 up ends a line.
bool endsParsedLine(char c) { return static_cast<signed char>(c) < ' '; }
// The bytes it then skips: the same but TAB, which starts the next line.
bool skippedAfterLine(char c) { return endsParsedLine(c) && c != '\t'; }

}  // namespace

std::vector<Command> lineCommandsOf(std::string_view whole, HighBytes highBytes) {
    // COM_ParseLine stops at the first NUL too.
    const std::string_view text = readPart(whole);
    std::vector<Command> commands;
    std::size_t pos = 0;
    std::size_t counted = 0;
    int line = 1;
    while (pos < text.size()) {
        // The line: its first byte whatever it is, then up to a byte that
        // ends it or 1,023 bytes (com_token's room); the cut loses nothing.
        std::size_t lineEnd = pos + 1;
        while (lineEnd < text.size() && lineEnd - pos < kLineBuffer - 1 && !endsParsedLine(text[lineEnd])) ++lineEnd;
        // Cbuf_InsertTextLines puts it in the buffer between two LFs, and
        // Cbuf_Execute splits it at a ';' outside quotes.
        std::size_t begin = pos;
        while (begin < lineEnd || begin == pos) {
            int quotes = 0;
            std::size_t i = begin;
            for (; i < lineEnd; ++i) {
                if (text[i] == '"') ++quotes;
                if (quotes % 2 == 0 && text[i] == ';') break;
            }
            Command command;
            command.begin = begin;
            command.end = i;
            command.next = i < lineEnd ? i + 1 : i;
            command.ends = i < lineEnd ? End::Semicolon : End::LineBreak;
            for (; counted < begin; ++counted)
                if (text[counted] == '\n') ++line;
            command.line = line;
            tokenize(text, command, highBytes);
            commands.push_back(std::move(command));
            if (i >= lineEnd) break;
            begin = i + 1;
        }
        pos = lineEnd;
        while (pos < text.size() && skippedAfterLine(text[pos])) ++pos;
    }
    return commands;
}

namespace {

// Commands the engine registers in every build the public sources show
// (Cmd_Init, Key_Init, Host_InitCommands, CL_Init); looked up before
// aliases by Cmd_ExecuteString, case-blind. Only names that are surely
// commands everywhere: a name that is a cvar in some build (name, rate)
// is left out, so an alias by it still counts.
const char* const kEngineCommands[] = {
    "alias",      "bind",        "cmd",        "cmdlist",    "connect",   "cvarlist",   "disconnect",
    "echo",       "exec",        "exit",       "kill",       "map",       "messagemode", "messagemode2",
    "playdemo",   "quit",        "reconnect",  "record",     "retry",     "say",        "say_team",
    "status",     "stop",        "stuffcmds",  "timedemo",   "toggleconsole", "unbind", "unbindall",
    "wait",
};

// The client engine's key-name list (GoldSourceRebuild keys.cpp, keynames;
// the Quake lineage's is a part of it), compared case-blind by
// Key_StringToKeynum.
const char* const kKeyNames[] = {
    "TAB",     "ENTER",    "ESCAPE",   "SPACE",    "BACKSPACE", "UPARROW",  "DOWNARROW", "LEFTARROW",
    "RIGHTARROW", "ALT",   "CTRL",     "SHIFT",    "F1",       "F2",       "F3",        "F4",
    "F5",      "F6",       "F7",       "F8",       "F9",       "F10",      "F11",       "F12",
    "INS",     "DEL",      "PGDN",     "PGUP",     "HOME",     "END",      "MOUSE1",    "MOUSE2",
    "MOUSE3",  "MOUSE4",   "MOUSE5",   "JOY1",     "JOY2",     "JOY3",     "JOY4",      "AUX1",
    "AUX2",    "AUX3",     "AUX4",     "AUX5",     "AUX6",     "AUX7",     "AUX8",      "AUX9",
    "AUX10",   "AUX11",    "AUX12",    "AUX13",    "AUX14",    "AUX15",    "AUX16",     "AUX17",
    "AUX18",   "AUX19",    "AUX20",    "AUX21",    "AUX22",    "AUX23",    "AUX24",     "AUX25",
    "AUX26",   "AUX27",    "AUX28",    "AUX29",    "AUX30",    "AUX31",    "AUX32",     "KP_HOME",
    "KP_UPARROW", "KP_PGUP", "KP_LEFTARROW", "KP_5", "KP_RIGHTARROW", "KP_END", "KP_DOWNARROW", "KP_PGDN",
    "KP_ENTER", "KP_INS",  "KP_DEL",   "KP_SLASH", "KP_MINUS", "KP_PLUS",  "CAPSLOCK",  "MWHEELUP",
    "MWHEELDOWN", "PAUSE", "SEMICOLON", "KP_MUL",  "WIN",
};

}  // namespace

bool isEngineCommand(std::string_view name) {
    for (const char* command : kEngineCommands)
        if (sameIgnoringAsciiCase(name, command)) return true;
    return false;
}

bool isKeyName(std::string_view name) {
    if (name.size() == 1) return true;
    for (const char* key : kKeyNames)
        if (sameIgnoringAsciiCase(name, key)) return true;
    return false;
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

// What running one command leads to: a connect it makes itself, and the
// names it runs that may be aliases.
struct Reach {
    std::optional<std::string> direct;
    std::vector<std::string> calls;
};

namespace {

bool connectsItself(const Command& command) {
    if (!isCommand(command, "connect")) return false;
    for (std::size_t i = 1; i < command.tokens.size(); ++i)
        if (!command.tokens[i].value.empty()) return true;
    return false;
}

// The alias names Cmd_Alias_f takes and Cmd_ExecuteString can reach: under
// 32 bytes (MAX_ALIAS_NAME, Quake and ReHLDS alike), and no command's name.
bool aliasRuns(std::string_view name) { return !name.empty() && name.size() < 32 && !isEngineCommand(name); }

// A bind Key_Bind_f makes: exactly a key and a text (Argc 3), the key one
// the engine knows.
bool bindsKey(const Command& command) {
    return isCommand(command, "bind") && command.tokens.size() == 3 && isKeyName(command.tokens[1].value);
}

// The text a running command arms: a bind's or a defining alias's.
std::optional<std::string> armedText(const Command& command) {
    if (bindsKey(command)) return std::string(command.tokens[2].value);
    if (isCommand(command, "alias") && command.tokens.size() >= 3 && aliasRuns(command.tokens[1].value))
        return bodyOf(command);
    return std::nullopt;
}

// The command's text from its first argument on, as the client's connect
// takes it (Cmd_Args).
std::string_view argumentsOf(std::string_view text, const Command& command) {
    if (command.tokens.size() < 2) return {};
    const std::size_t from = command.tokens[1].begin;
    return text.substr(from, std::max(command.end, from) - from);
}

}  // namespace

bool Reader::spend(std::size_t bytes) const {
    if (exhausted_) return false;
    work_ += bytes + 1;
    if (work_ > kWorkBudget) exhausted_ = true;
    return !exhausted_;
}

// The reach of a text the game runs later (a bind's or an alias's), each
// distinct text worked out once; nested texts are followed to any depth, a
// text met again inside itself adds nothing (a cycle), and the work is capped.
const Reach& Reader::reachOfText(const std::string& body) const {
    if (const auto known = reaches_.find(body); known != reaches_.end()) return *known->second;
    auto& slot = reaches_[body];
    slot = std::make_shared<Reach>();  // a cycle back to this text finds it empty
    if (!spend(body.size())) return *slot;
    Reach reach;
    for (const Command& inner : commandsOf(body, highBytes_, longCommands_)) {
        const Reach one = reachOfCommand(body, inner);
        mergeTarget(reach.direct, one.direct);
        reach.calls.insert(reach.calls.end(), one.calls.begin(), one.calls.end());
    }
    auto& filled = reaches_[body];
    *filled = std::move(reach);
    return *filled;
}

Reach Reader::reachOfCommand(std::string_view text, const Command& command) const {
    Reach reach;
    if (command.tokens.empty()) return reach;
    // "retry" is no connect here: it carries no address, it rejoins the
    // server the player was last on, and at a fresh start there is none.
    if (isCommand(command, "connect")) {
        if (connectsItself(command) && !isOwnNetworkAddress(argumentsOf(text, command)))
            mergeTarget(reach.direct, addressOf(text, command));
    } else if (isCommand(command, "bind") || isCommand(command, "alias")) {
        // A bind runs its text when the key is pressed, an alias when it is
        // named; either way the script has armed a connect.
        if (const auto armed = armedText(command)) reach = reachOfText(*armed);
    } else if (!isEngineCommand(command.tokens[0].value)) {
        reach.calls.push_back(lowered(command.tokens[0].value));
    }
    return reach;
}

Reader::Reader(std::string_view text, const AliasTargets* elsewhere, std::size_t bufferBefore, bool mayReadByLine,
               HighBytes highBytes, LongCommands longCommands)
    : text_(text),
      bufferBefore_(bufferBefore),
      byLine_(mayReadByLine && script::readsLineByLine(text.size(), bufferBefore)),
      highBytes_(highBytes),
      longCommands_(longCommands),
      commands_(commandsOf(text, highBytes, longCommands)),
      elsewhere_(elsewhere) {
    if (byLine_) lineCommands_ = lineCommandsOf(text, highBytes);
    collectAliases();
    // Which aliases connect, through other aliases: a name's target can only
    // grow (nothing, then an address), and each time it does, the
    // aliases that run it are looked at again; a cycle adds nothing, so it ends.
    std::vector<const Reach*> reaches;
    reaches.reserve(aliases_.size());
    for (const Definition& alias : aliases_) reaches.push_back(&reachOfText(alias.body));
    std::map<std::string, std::vector<std::size_t>, std::less<>> callers;
    for (std::size_t i = 0; i < reaches.size(); ++i)
        for (const std::string& call : reaches[i]->calls) callers[call].push_back(i);
    std::vector<std::string> grown;
    auto improve = [&](const std::string& name, const std::optional<std::string>& found) {
        std::optional<std::string>& target = aliasTargets_[name];
        const std::optional<std::string> before = target;
        mergeTarget(target, found);
        if (target != before) grown.push_back(name);
    };
    for (std::size_t i = 0; i < aliases_.size(); ++i) improve(aliases_[i].name, reaches[i]->direct);
    while (!grown.empty()) {
        const std::string name = std::move(grown.back());
        grown.pop_back();
        const std::optional<std::string> target = aliasTargets_[name];
        if (const auto found = callers.find(name); found != callers.end())
            for (std::size_t caller : found->second) improve(aliases_[caller].name, target);
    }
}

// Every alias the script may define, at the top of either reading and
// inside every text a bind or an alias arms, to any depth: each distinct
// text is looked into once, so a definition that redefines itself (or a
// ring of them) ends where it repeats.
void Reader::collectAliases() {
    std::set<std::pair<std::string, std::string>> known;
    std::set<std::string> lookedInto;
    std::vector<std::string> texts;
    auto look = [&](const Command& command) {
        if (isCommand(command, "alias") && command.tokens.size() >= 2 && aliasRuns(command.tokens[1].value)) {
            Definition definition{lowered(command.tokens[1].value), bodyOf(command)};
            if (known.emplace(definition.name, definition.body).second) aliases_.push_back(std::move(definition));
        }
        if (const auto armed = armedText(command)) texts.push_back(*armed);
    };
    for (const Command& command : commands_) look(command);
    for (const Command& command : lineCommands_) look(command);
    while (!texts.empty()) {
        std::string body = std::move(texts.back());
        texts.pop_back();
        if (!lookedInto.insert(body).second) continue;
        if (!spend(body.size())) break;
        for (const Command& command : commandsOf(body, highBytes_, longCommands_)) look(command);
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
    const Reach reach = reachOfCommand(text_, command);
    std::optional<std::string> target = reach.direct;
    for (const std::string& call : reach.calls) mergeTarget(target, aliasConnects(call));
    return target;
}

std::vector<std::string> Reader::callsOf(const Command& command) const { return reachOfCommand(text_, command).calls; }

std::vector<std::string> Reader::definesOf(const Command& command) const {
    std::vector<std::string> names;
    if (!isCommand(command, "alias") || command.tokens.size() < 2 || !aliasRuns(command.tokens[1].value)) return names;
    names.push_back(lowered(command.tokens[1].value));
    std::vector<std::string> texts{bodyOf(command)};
    std::set<std::string> lookedInto;
    while (!texts.empty()) {
        std::string body = std::move(texts.back());
        texts.pop_back();
        if (!lookedInto.insert(body).second || !spend(body.size())) continue;
        for (const Command& inner : commandsOf(body, highBytes_, longCommands_)) {
            if (isCommand(inner, "alias") && inner.tokens.size() >= 2 && aliasRuns(inner.tokens[1].value))
                names.push_back(lowered(inner.tokens[1].value));
            if (const auto armed = armedText(inner)) texts.push_back(*armed);
        }
    }
    return names;
}

namespace {

// The key a command binds or unbinds, as Key_StringToKeynum tells keys
// apart: one byte exactly, a longer name case-blind.
bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() == 1 || b.size() == 1) return a == b;
    return sameIgnoringAsciiCase(a, b);
}

}  // namespace

bool Reader::bindReplacedLater(const std::vector<Command>& commands, std::size_t index) const {
    const Command& bind = commands[index];
    if (!bindsKey(bind)) return false;
    const std::string_view key = bind.tokens[1].value;
    for (std::size_t i = index + 1; i < commands.size(); ++i) {
        const Command& later = commands[i];
        if (isCommand(later, "unbindall")) return true;
        // Key_Unbind_f refuses ESCAPE in the client rebuild; a bind of it
        // is kept whatever follows.
        if (isCommand(later, "unbind") && later.tokens.size() == 2 && sameKey(later.tokens[1].value, key) &&
            !sameIgnoringAsciiCase(key, "escape"))
            return true;
        // A later bind that connects itself is a finding a cleaning takes
        // out, which would bring this one back: it does not count.
        if (bindsKey(later) && sameKey(later.tokens[1].value, key) && !connectOf(later)) return true;
    }
    return false;
}

std::vector<Reader::Exec> Reader::execs() const {
    std::vector<Exec> found;
    for (const std::vector<Command>* reading : {&commands_, &lineCommands_}) {
        for (const Command& command : *reading) {
            // What still stands in the buffer when it runs: the rest of this
            // script, and what stood there before it.
            const std::size_t rest = text_.size() - std::min(command.next, text_.size()) + bufferBefore_;
            if (isCommand(command, "exec") && command.tokens.size() == 2) {
                found.push_back({std::string(command.tokens[1].value), Exec::By::Script, {}, rest});
            } else if (const auto armed = armedText(command)) {
                const Exec::By by = isCommand(command, "bind") ? Exec::By::Bind : Exec::By::Alias;
                collectExecs(*armed, by, std::string(command.tokens[1].value), 0, found);
            }
        }
    }
    std::vector<Exec> once;
    for (Exec& exec : found) {
        bool seen = false;
        for (Exec& kept : once) {
            if (!sameIgnoringAsciiCase(kept.name, exec.name)) continue;
            seen = true;
            kept.bufferBefore = std::max(kept.bufferBefore, exec.bufferBefore);
        }
        if (!seen) once.push_back(std::move(exec));
    }
    return once;
}

void Reader::collectExecs(std::string_view text, Exec::By by, const std::string& key, std::size_t,
                          std::vector<Exec>& out) const {
    std::vector<std::string> texts{std::string(text)};
    std::set<std::string> lookedInto;
    while (!texts.empty()) {
        const std::string body = std::move(texts.back());
        texts.pop_back();
        if (!lookedInto.insert(body).second || !spend(body.size())) continue;
        for (const Command& command : commandsOf(body, highBytes_, longCommands_)) {
            // A key's or an alias's text runs from an empty buffer but for
            // the rest of that text.
            const std::size_t rest = body.size() - std::min(command.next, body.size());
            if (isCommand(command, "exec") && command.tokens.size() == 2)
                out.push_back({std::string(command.tokens[1].value), by, key, rest});
            else if (const auto armed = armedText(command))
                texts.push_back(*armed);
        }
    }
}

const AliasTargets& AliasSets::of(HighBytes highBytes, LongCommands longCommands) const {
    if (highBytes == HighBytes::ContinueIt && joiningDiffers) return joining;
    if (longCommands == LongCommands::RestDropped && droppingDiffers) return dropping;
    return usual;
}

bool AliasSets::defines(std::string_view name) const {
    return usual.find(name) != usual.end() || joining.find(name) != joining.end() ||
           dropping.find(name) != dropping.end();
}

AliasSets aliasesOf(const std::vector<std::string_view>& scripts) {
    // The scripts one after another, each as far as the game reads it and
    // on lines of its own, make one script whose aliases are all of theirs;
    // the reader settles chains across files as it does within one. Read
    // line by line too when any of them can be.
    // A script that can be read line by line adds its commands so read, each
    // on a line of its own (none holds a byte that would cut it again).
    std::string joined;
    for (std::string_view script : scripts) {
        joined += readPart(script);
        joined += '\n';
    }
    for (std::string_view script : scripts) {
        if (!readsLineByLine(script.size(), 0)) continue;
        for (const Command& command : lineCommandsOf(script)) {
            joined += script.substr(command.begin, command.end - command.begin);
            joined += '\n';
        }
    }
    const Reader usual(joined, nullptr, 0, false);
    AliasSets sets;
    sets.usual = usual.ownAliases();
    // The builds whose words go on over a byte from 0x80 up may define
    // other names, or the same ones otherwise.
    if (highBytesMatter(joined)) {
        sets.joining = Reader(joined, nullptr, 0, false, HighBytes::ContinueIt).ownAliases();
        sets.joiningDiffers = sets.joining != sets.usual;
    }
    // And the client rebuild's buffer, which drops the rest of a long command.
    if (std::any_of(usual.commands().begin(), usual.commands().end(),
                    [](const Command& c) { return c.ends == End::Overlong; })) {
        sets.dropping =
            Reader(joined, nullptr, 0, false, HighBytes::EndAWord, LongCommands::RestDropped).ownAliases();
        sets.droppingDiffers = sets.dropping != sets.usual;
    }
    if (!sets.joiningDiffers) sets.joining.clear();
    if (!sets.droppingDiffers) sets.dropping.clear();
    return sets;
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

bool everyBuildOpens(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (execCandidates(name).empty() || dot != name.rfind('.')) return false;
    const std::string_view extension = name.substr(dot + 1);
    return extension == "cfg" || extension == "rc";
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
