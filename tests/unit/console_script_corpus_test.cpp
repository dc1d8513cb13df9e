// The console script reader held against a second model of the game, on a
// generated corpus. The model below shares no code with the reader: it is
// the engine's two loops written out byte by byte as public engine sources
// show them (the command buffer's split at LF or an unquoted ';', and the
// tokenizer working on a NUL-terminated copy of at most 1,023 bytes, with
// the game's signed char), plus the plain rules of what connects.
// Beside the buffer, the model has exec's line-by-line reading of a file
// that reaches the command buffer's 16,384 bytes (COM_ParseLine: a signed
// char below ' ' ends a line, the line is cut at 1,023 bytes), Key_Bind_f's
// argument count and key names, commands found before aliases, a bind
// undone later in its script, and definitions nested to any depth; and
// build 6152's tokenizer, whose words go on over a byte from 0x80 up; and
// the client rebuild's buffer, which drops the rest of a command past 1,023
// bytes. A finding is a command either reading of any build runs.
// And the order the game runs its scripts in at start: valve.rc, and every
// script it execs, and those they exec, each in its place; a bind made there
// and replaced later in that order is dead once the game has started.
// The same corpus, read as config.cfg, holds the one change a cleaning makes
// besides removing: a hijacked key's default bind put back; read in pairs,
// the aliases one script defines and another runs.
// The unit tests run under AddressSanitizer and UBSan in the native build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fake_platform.h"
#include "repair/health_check/cleaning/default_binds.h"
#include "repair/health_check/health_check.h"
#include "repair/health_check/rules.h"

namespace halvorn::health {
namespace {

// ---- the model ------------------------------------------------------------------

struct ModelCommand {
    std::size_t firstToken = 0;  // offset in the text of the first token; npos without tokens
    std::vector<std::string> argv;
};

bool isOwnCharacter(int c) {
    return c == '{' || c == '}' || c == ')' || c == '(' || c == '\'' || c == ',' || c == ':';
}

// COM_Parse on a NUL-terminated line; nullptr at the end of the line.
// `joins`: 6152's word loop, "c < 0 || c > 32".
const char* parseToken(const char* data, std::string& token, bool joins) {
    token.clear();
    int c = 0;
skipwhite:
    while ((c = static_cast<signed char>(*data)) <= ' ') {
        if (c == 0) return nullptr;
        ++data;
    }
    if (c == '/' && data[1] == '/') {
        while (*data && *data != '\n') ++data;
        goto skipwhite;
    }
    if (c == '"') {
        ++data;
        for (;;) {
            c = static_cast<signed char>(*data++);
            if (c == '"') return data;
            if (c == 0) return data - 1;
            token += static_cast<char>(c);
        }
    }
    if (isOwnCharacter(c)) {
        token += static_cast<char>(c);
        return data + 1;
    }
    do {
        token += static_cast<char>(c);
        ++data;
        c = static_cast<signed char>(*data);
        if (isOwnCharacter(c)) break;
    } while (c > 32 || (joins && c < 0));
    return data;
}

// Cmd_TokenizeString.
std::vector<std::string> tokenizeLine(const char* line, std::size_t& firstTokenAt, bool joins) {
    std::vector<std::string> argv;
    const char* text = line;
    firstTokenAt = std::string::npos;
    for (;;) {
        while (*text && static_cast<signed char>(*text) <= ' ' && *text != '\n') ++text;
        if (*text == '\n' || *text == 0) break;
        const char* start = text;
        std::string token;
        text = parseToken(text, token, joins);
        if (!text) break;
        if (token.size() + 1 >= 516) break;
        if (argv.empty()) firstTokenAt = static_cast<std::size_t>(start - line);
        argv.push_back(token);
        if (argv.size() >= 80) break;
    }
    return argv;
}

// Cbuf_Execute over a whole script. `drops`: the client rebuild's, which
// skips the rest of an over-long command up to its separator.
std::vector<ModelCommand> runBuffer(const std::string& script, bool joins = false, bool drops = false) {
    const std::size_t size = std::strlen(script.c_str());
    std::vector<ModelCommand> commands;
    std::size_t pos = 0;
    while (pos < size) {
        int quotes = 0;
        std::size_t i = 0;
        for (i = 0; pos + i < size; ++i) {
            const char c = script[pos + i];
            if (c == '"') ++quotes;
            if (!(quotes & 1) && c == ';') break;
            if (c == '\n') break;
        }
        std::size_t length = i;
        if (length > 1023) length = 1023;
        char line[1024];
        std::memcpy(line, script.data() + pos, length);
        line[length] = 0;
        ModelCommand command;
        std::size_t at = 0;
        command.argv = tokenizeLine(line, at, joins);
        command.firstToken = at == std::string::npos ? at : pos + at;
        commands.push_back(std::move(command));
        const std::size_t taken = drops ? i : length;
        pos += taken == size - pos ? taken : taken + 1;
    }
    return commands;
}

// exec's line-by-line reading: COM_ParseLine's lines, each run through
// the buffer on its own. Offsets stay those of the whole script.
// COM_ParseLine's lines, each with its offset in the script.
std::vector<std::pair<std::string, std::size_t>> parsedLines(const std::string& script) {
    const char* data = script.c_str();
    std::vector<std::pair<std::string, std::size_t>> lines;
    std::size_t at = 0;
    while (data[at]) {
        std::string line;
        const std::size_t start = at;
        int c = static_cast<signed char>(data[at]);
        do {
            line += static_cast<char>(c);
            ++at;
            c = static_cast<signed char>(data[at]);
        } while (c >= ' ' && line.size() < 1023);
        lines.emplace_back(std::move(line), start);
        while (data[at] && static_cast<signed char>(data[at]) < ' ' && data[at] != '\t') ++at;
    }
    return lines;
}

// A line's commands as the buffer runs it; offsets those of the whole script.
std::vector<ModelCommand> runLine(const std::pair<std::string, std::size_t>& line, bool joins) {
    std::vector<ModelCommand> commands = runBuffer(line.first, joins);
    for (ModelCommand& command : commands)
        if (command.firstToken != std::string::npos) command.firstToken += line.second;
    return commands;
}

std::vector<ModelCommand> runLines(const std::string& script, bool joins) {
    std::vector<ModelCommand> commands;
    for (const auto& line : parsedLines(script))
        for (ModelCommand& command : runLine(line, joins)) commands.push_back(std::move(command));
    return commands;
}

bool readByLine(const std::string& script) { return script.size() + 2 >= 16384; }

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string joined(const std::vector<std::string>& argv, std::size_t from, const char* between) {
    std::string out;
    for (std::size_t i = from; i < argv.size(); ++i) out += (i > from ? between : "") + argv[i];
    return out;
}

// The generator writes the player's own network only as these hosts.
const std::set<std::string> kOwnNetwork = {"192.168.1.20", "10.0.0.5", "localhost", "127.0.0.1"};
// The commands and keys the generator names.
const std::set<std::string> kCommands = {"echo", "say", "connect", "retry", "bind", "alias", "exec", "unbind"};
const std::set<std::string> kKeys = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "escape", "mouse1"};

bool isKey(const std::string& name) { return name.size() == 1 || kKeys.count(lower(name)); }
bool sameKey(const std::string& a, const std::string& b) {
    return a.size() == 1 || b.size() == 1 ? a == b : lower(a) == lower(b);
}

// The readings the game may give one script.
std::vector<std::vector<ModelCommand>> readingsOf(const std::string& script, bool joins, bool drops) {
    std::vector<std::vector<ModelCommand>> readings{runBuffer(script, joins, drops)};
    if (readByLine(script)) readings.push_back(runLines(script, joins));
    return readings;
}

// One build's game: `joins`, 6152's tokenizer; `drops`, the client
// rebuild's buffer.
struct Model {
    bool joins, drops;
    std::vector<std::pair<std::string, std::string>> aliases;  // lower-case name, body

    // The game keeps one set of aliases for every script it runs.
    Model(const std::vector<std::string>& scripts, bool joins_, bool drops_) : joins(joins_), drops(drops_) {
        for (const std::string& script : scripts)
            for (const auto& reading : readingsOf(script, joins, drops))
                for (const ModelCommand& command : reading) collect(command.argv, 0);
    }

    // The text a command arms, when it arms one the engine accepts.
    static bool arms(const std::vector<std::string>& argv, std::string& text) {
        if (argv.empty()) return false;
        const std::string name = lower(argv[0]);
        if (name == "bind" && argv.size() == 3 && isKey(argv[1])) text = argv[2];
        else if (name == "alias" && argv.size() >= 3 && !kCommands.count(lower(argv[1]))) text = joined(argv, 2, " ");
        else return false;
        return true;
    }

    // Nested definitions to any depth (the depth here only guards the
    // model's stack; no corpus script comes near it).
    void collect(const std::vector<std::string>& argv, int depth) {
        if (argv.empty() || depth > 400) return;
        if (lower(argv[0]) == "alias" && argv.size() >= 2 && !kCommands.count(lower(argv[1]))) {
            const std::pair<std::string, std::string> definition(lower(argv[1]), joined(argv, 2, " "));
            if (std::find(aliases.begin(), aliases.end(), definition) != aliases.end()) return;
            aliases.push_back(definition);
        }
        std::string text;
        if (arms(argv, text))
            for (const ModelCommand& inner : runBuffer(text, joins, drops)) collect(inner.argv, depth + 1);
    }

    bool connects(const std::vector<std::string>& argv, int depth, std::set<std::string>& visited) const {
        if (argv.empty() || depth > 400) return false;
        const std::string name = lower(argv[0]);
        if (name == "connect") {
            bool any = false;
            for (std::size_t i = 1; i < argv.size(); ++i) any = any || !argv[i].empty();
            // The host ends at a ':'; a quote glued to it leaves a name no
            // resolver finds, so nothing public is reached either. connect
            // reads the command's text, not its words: a byte from 0x80 up
            // ends the host whichever way the tokenizer took it.
            if (!any) return false;
            std::size_t hostEnd = 0;
            const std::string& host = argv[1];
            while (hostEnd < host.size() && host[hostEnd] != ':' && host[hostEnd] != '"' &&
                   static_cast<unsigned char>(host[hostEnd]) < 0x80)
                ++hostEnd;
            return !kOwnNetwork.count(host.substr(0, hostEnd));
        }
        if (name == "bind" || name == "alias") {
            std::string text;
            if (!arms(argv, text)) return false;
            for (const ModelCommand& inner : runBuffer(text, joins, drops))
                if (connects(inner.argv, depth + 1, visited)) return true;
            return false;
        }
        if (kCommands.count(name) || !visited.insert(name).second) return false;
        for (const auto& [alias, body] : aliases) {
            if (alias != name) continue;
            for (const ModelCommand& inner : runBuffer(body, joins, drops))
                if (connects(inner.argv, depth + 1, visited)) return true;
        }
        return false;
    }

    // A bind the same reading undoes later: the key bound again to what
    // does not connect (a cleaning would take one that does), unbound, or
    // every key unbound.
    bool undone(const std::vector<ModelCommand>& reading, std::size_t i) const {
        const std::vector<std::string>& bind = reading[i].argv;
        if (lower(bind[0]) != "bind" || bind.size() != 3 || !isKey(bind[1])) return false;
        for (std::size_t j = i + 1; j < reading.size(); ++j) {
            const std::vector<std::string>& later = reading[j].argv;
            if (later.empty()) continue;
            const std::string name = lower(later[0]);
            std::set<std::string> visited;
            if (name == "bind" && later.size() == 3 && isKey(later[1]) && sameKey(later[1], bind[1]) &&
                !connects(later, 0, visited))
                return true;
            if (name == "unbind" && later.size() == 2 && sameKey(later[1], bind[1])) return true;
            if (name == "unbindall") return true;
        }
        return false;
    }

    // The first-token offsets of the script's findings, in either reading.
    std::set<std::size_t> findings(const std::string& script) const {
        std::set<std::size_t> found;
        for (const auto& reading : readingsOf(script, joins, drops)) {
            for (std::size_t i = 0; i < reading.size(); ++i) {
                const ModelCommand& command = reading[i];
                if (command.argv.empty()) continue;
                const std::string name = lower(command.argv[0]);
                if (name != "connect" && name != "retry" && name != "bind" && name != "alias") continue;
                std::set<std::string> visited;
                if (!undone(reading, i) && connects(command.argv, 0, visited)) found.insert(command.firstToken);
            }
        }
        return found;
    }
};

// What either tokenizer's build runs.
std::set<std::size_t> modelFindings(const std::vector<std::string>& scripts, const std::string& script) {
    std::set<std::size_t> found = Model(scripts, false, false).findings(script);
    for (std::size_t at : Model(scripts, true, false).findings(script)) found.insert(at);
    for (std::size_t at : Model(scripts, false, true).findings(script)) found.insert(at);
    return found;
}
std::set<std::size_t> modelFindings(const std::string& script) { return modelFindings({script}, script); }

// The commands as they run, for comparing a script before and after a
// cleaning: those with tokens, each token without trailing blanks (the end
// of an unclosed quote may meet a line end instead of a ';').
std::vector<std::vector<std::string>> runCommands(const std::string& script) {
    std::vector<std::vector<std::string>> out;
    for (ModelCommand& command : runBuffer(script)) {
        if (command.argv.empty()) continue;
        for (std::string& arg : command.argv)
            while (!arg.empty() && static_cast<signed char>(arg.back()) <= ' ') arg.pop_back();
        out.push_back(std::move(command.argv));
    }
    return out;
}

// ---- the corpus ------------------------------------------------------------------

const char* const kAddresses[] = {"203.0.113.7",        "1.2.3.4:27015", "\"203.0.113.9:27016\"", "0172.16.0.1",
                                  "192.168.1.20:27015", "10.0.0.5",      "localhost",             "127.0.0.1"};

class Corpus {
public:
    explicit Corpus(unsigned seed) : random_(seed) {}

    std::string script() {
        std::string text;
        // One script in eight is padded past the command buffer, before or
        // after its commands: exec reads it line by line too.
        const std::size_t padded = pick(16);
        if (padded == 0) text += padding();
        const std::size_t pieces = 1 + pick(14);
        for (std::size_t i = 0; i < pieces; ++i) {
            text += command();
            text += separator();
        }
        if (padded == 1) text += padding();
        if (pick(3) == 0) text += "connect " + address();  // no final line end
        return text;
    }

private:
    std::size_t pick(std::size_t n) { return random_() % n; }
    std::string address() { return kAddresses[pick(std::size(kAddresses))]; }

    std::string blank() {
        const char* const blanks[] = {" ", "\t", "  ", "\r", "\xA1\xA1", "\xB9\xE3\xB8\xE6"};
        return blanks[pick(std::size(blanks))];
    }

    std::string padding() {
        std::string pad;
        const char* const lines[] = {"// ", "echo ", "// \xB9\xE3\xB8\xE6 "};
        while (pad.size() < 16384) pad += lines[pick(3)] + std::string(40 + pick(60), '.') + (pick(2) ? "\n" : "\r\n");
        return pad;
    }

    // Definitions inside definitions, deeper than any fixed limit.
    std::string nested(bool self) {
        std::string text;
        const std::size_t levels = 9 + pick(6);
        for (std::size_t i = 0; i < levels; ++i) text += self ? "alias s1 " : "alias n" + std::to_string(i) + " ";
        return text + (pick(2) ? "connect " + address() : "echo hi");
    }

    std::string command() {
        switch (pick(39)) {
            // Words a byte from 0x80 up ends in one build and continues in 6152.
            case 38: return pick(2) ? "bind F2\xA1\xA1 \"+jump\"" : "alias echo\xB9\xE3 \"connect " + address() + "\"";
            case 36: return "bind MOUSE1 a2";
            case 37: return "alias a8 \"a4\"";
            case 24: return "// \xB9\xE3\xB8\xE6" "connect " + address();
            case 25: return "echo \xBB\xB6\xD3\xAD" "connect " + address();
            case 26: return "//\tconnect " + address();
            case 27: return "// ad\rconnect " + address();
            case 28: return nested(false);
            case 29: return nested(true);
            case 30: return pick(2) ? "bind F8 n" + std::to_string(pick(9)) : "bind F8 s1";
            case 31: return pick(2) ? "bind F13 \"connect 1.2.3.4\"" : "bind ab \"connect 1.2.3.4\"";
            case 32: return pick(2) ? "alias echo \"connect 1.2.3.4\"" : "alias Say \"connect 1.2.3.4\"";
            case 33: return pick(2) ? "bind F2 \"+jump\"" : "unbind f4";
            case 34: return "bind " + std::string(pick(2) ? "x" : "X") + " \"connect " + address() + "\"";
            case 35: return "echo " + std::string(1015 + pick(15), 'b') + "; connect " + address();
            case 0: return "connect" + blank() + address();
            case 1: return "CONNECT " + address();
            // "retry" connects nowhere: it rejoins the last server.
            case 2: return pick(2) ? "retry" : "connect " + address();
            case 3: return "\xB9\xE3\xB8\xE6" "connect " + address();
            case 4: return "echo http://qq.example.cn";
            case 5: return "say connect " + address();
            case 6: return "echo \"connect 5.6.7.8\"";
            case 7: return "bind F1 +attack";
            case 8: return "name \"\xCD\xE6\xBC\xD2\"";
            case 9: return "bind F2 \"connect " + address() + "\"";
            case 10: return "bind F3 \"connect\" \"" + address() + "\"";
            // Where "retry" stood: a public address (the first four), as
            // "retry" was taken to connect.
            case 11: return std::string("alias a1 \"connect ") + kAddresses[pick(4)] + "\"";
            case 12: return "alias a2 a1";
            case 13: return "bind F4 a2";
            case 14: return "alias a3 \"alias a4 connect " + address() + "\"";
            case 15: return "bind F5 a4";
            case 16: return "alias a5 a6" + blank() + ";alias a6 a5";
            case 17: return "// \xB9\xE3\xB8\xE6 comment";
            case 18: return "\"";
            case 19: return "connect " + address() + " // \xB9\xE3\xB8\xE6";
            // Quotes that pair up from the command's start and not from the
            // rest of it: the client rebuild runs the connect, the others not.
            case 20: return pick(2) ? "echo " + std::string(1000 + pick(60), 'a') + "connect " + address()
                                    : "echo \"" + std::string(1010 + pick(80), 'q') + "\"; connect " + address();
            case 21: return "bind F6 \"echo hi; connect " + address() + "\"";
            case 22: return pick(2) ? "RETRY(1)" : "CONNECT(" + address() + ")";
            default: return "alias a7 \"bind F7 a1\"";
        }
    }

    std::string separator() {
        switch (pick(14)) {
            case 0:
            case 1: return "\n";
            case 2:
            case 3: return "\r\n";
            case 4: return "; ";
            case 5: return ";";
            case 6: return " // c\n";
            case 7: return " //; ";
            case 8: return "\"";
            case 9: return "\r";
            case 10: return blank();
            case 11: return pick(4) == 0 ? std::string(1, '\0') : std::string("\n");
            case 12: return ";;";
            default: return "\n\n";
        }
    }

    std::mt19937 random_;
};

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The first-token offsets of the reader's hits, each part of a chain too.
// A hit stands for the first place its text stands in its range, or, when
// `expected` is given, for the first such place it holds: a line-by-line
// hit may take the whole command of the other reading it lies in, which may
// hold its text before it.
std::set<std::size_t> readerFindings(const std::string& script, const std::vector<Hit>& hits,
                                     const std::set<std::size_t>& expected = {}) {
    std::set<std::size_t> found;
    for (const Hit& hit : hits) {
        std::size_t at = script.find(hit.content, hit.begin);
        for (std::size_t other = at; other != std::string::npos && other + hit.content.size() <= hit.end;
             other = script.find(hit.content, other + 1))
            if (expected.count(other)) {
                at = other;
                break;
            }
        found.insert(at);
        for (const Hit::Part& part : hit.parts) found.insert(script.find(part.content, part.begin));
    }
    return found;
}

// Where the two disagree, for the failure message.
std::string around(const std::string& script, const std::set<std::size_t>& a, const std::set<std::size_t>& b) {
    std::string out;
    for (std::size_t at : a)
        if (!b.count(at)) out += "\nonly the reader at " + std::to_string(at) + ": " + ::testing::PrintToString(script.substr(at < 60 ? 0 : at - 60, 160));
    for (std::size_t at : b)
        if (!a.count(at)) out += "\nonly the model at " + std::to_string(at) + ": " + ::testing::PrintToString(script.substr(at < 60 ? 0 : at - 60, 160));
    return out;
}

// The script with the hits' ranges and their parts' taken out, each
// replaced by its replacement where it has one.
std::string applied(std::string script, const std::vector<Hit>& hits) {
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> ranges;
    for (const Hit& hit : hits) {
        ranges.emplace_back(hit.begin, hit.end, hit.replacement);
        for (const Hit::Part& part : hit.parts)
            if (part.begin < part.end) ranges.emplace_back(part.begin, part.end, std::string());
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = ranges.size(); i-- > 0;)
        script.replace(std::get<0>(ranges[i]), std::get<1>(ranges[i]) - std::get<0>(ranges[i]), std::get<2>(ranges[i]));
    return script;
}

TEST(ConsoleScriptCorpus, TheReaderAgreesWithAPlainModelOfTheGameAndCleansExactly) {
    Corpus corpus(20261213);
    std::size_t hitsSeen = 0, defaultsSeen = 0, byLineSeen = 0, dropOnlySeen = 0;
    const DefaultBinds kDefaults = DefaultBinds::of({{{"F2", "+attack"}, {"f3", "+attack"}, {"F4", "+attack"},
                                                      {"F5", "+attack"}, {"F6", "+attack"}, {"F7", "+attack"}}});
    for (int n = 0; n < 600; ++n) {
        const std::string script = corpus.script();
        SCOPED_TRACE("script " + std::to_string(n) + ": " + script);
        const Bytes file = bytesOf(script);
        const std::vector<Hit> hits = findHits(FileFormat::Config, file);
        hitsSeen += hits.size();

        // The same connecting commands as the model.
        // Each build of the model once: the rest-running ones, and the
        // client rebuild's, which drops the rest of a long command.
        const std::set<std::size_t> quake = Model({script}, false, false).findings(script);
        const std::set<std::size_t> b6152 = Model({script}, true, false).findings(script);
        std::set<std::size_t> dropOnlyAt = Model({script}, false, true).findings(script);
        std::set<std::size_t> modelAt = dropOnlyAt;
        modelAt.insert(quake.begin(), quake.end());
        modelAt.insert(b6152.begin(), b6152.end());
        for (std::size_t at : quake) dropOnlyAt.erase(at);
        for (std::size_t at : b6152) dropOnlyAt.erase(at);
        ASSERT_EQ(readerFindings(script, hits, modelAt), modelAt)
            << around(script, readerFindings(script, hits, modelAt), modelAt);

        // Hits in order, apart, inside the file; a chain's parts too.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (const Hit& hit : hits) {
            ASSERT_LT(hit.begin, hit.end);
            ranges.emplace_back(hit.begin, hit.end);
            for (const Hit::Part& part : hit.parts)
                if (part.begin < part.end) ranges.emplace_back(part.begin, part.end);
        }
        std::sort(ranges.begin(), ranges.end());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            ASSERT_LT(ranges[i].first, ranges[i].second);
            ASSERT_LE(ranges[i].second, file.size());
            if (i > 0) {
                ASSERT_LE(ranges[i - 1].second, ranges[i].first);
            }
        }
        if (readByLine(script)) ++byLineSeen;

        // Every byte outside the removed ranges is kept, in order.
        const std::string cleaned = textOf(withoutHits(file, hits));
        ASSERT_EQ(cleaned, applied(script, hits));

        // Nothing connects afterwards, for either, read both ways.
        EXPECT_TRUE(findHits(FileFormat::Config, bytesOf(cleaned)).empty());
        EXPECT_TRUE(modelFindings(cleaned).empty());

        // And the commands left run as they did (where the file is read
        // at once before and after: a line-by-line hit may sit inside a
        // command of the usual reading, which loses those bytes).
        // (Nor where a hit only the client rebuild runs sits inside a
        // command the others run: `echo "<1,100 bytes>"; connect x`.)
        const bool dropOnly = !dropOnlyAt.empty();
        dropOnlySeen += dropOnly;
        if (!readByLine(script) && !dropOnly) {
            std::vector<std::vector<std::string>> before;
            const std::set<std::size_t>& removedAt = modelAt;
            for (const ModelCommand& command : runBuffer(script)) {
                if (command.argv.empty() || removedAt.count(command.firstToken)) continue;
                before.push_back(command.argv);
                for (std::string& arg : before.back())
                    while (!arg.empty() && static_cast<signed char>(arg.back()) <= ' ') arg.pop_back();
            }
            EXPECT_EQ(runCommands(cleaned), before) << ::testing::PrintToString(script) << "\n" << ::testing::PrintToString(cleaned);
        }

        // In config.cfg a hijacked key gets its default instead: exactly
        // that command's bytes change, into `bind "<key>" "<default>"`, and
        // still nothing connects.
        std::vector<Hit> restoring = hits;
        for (Hit& hit : restoring) {
            if (restoreDefaultInstead(hit, file, kDefaults)) {
                ++defaultsSeen;
                ASSERT_EQ(script.substr(hit.begin, hit.end - hit.begin), hit.content);
                ASSERT_EQ(hit.replacement, "bind \"" + hit.key + "\" \"+attack\"");
            }
        }
        const std::string expected = applied(script, restoring);
        const std::string restored = textOf(withoutHits(file, restoring));
        ASSERT_EQ(restored, expected);
        EXPECT_TRUE(findHits(FileFormat::Config, bytesOf(restored)).empty())
            << ::testing::PrintToString(script) << "\n" << ::testing::PrintToString(restored);
        EXPECT_TRUE(modelFindings(restored).empty());
    }
    EXPECT_GT(hitsSeen, 600u) << "the corpus holds hijacks enough to say something";
    EXPECT_GT(defaultsSeen, 50u) << "and binds enough to restore";
    EXPECT_GT(byLineSeen, 40u) << "and scripts the game reads line by line";
    EXPECT_GT(dropOnlySeen, 10u) << "and connects only the client rebuild runs";
}

// Two scripts the game runs, one's aliases run by the other's binds and
// aliases (the generator names its aliases alike): the reader, given the
// aliases of both, agrees with the model holding both, and once the hits of
// one script are gone nothing in it connects through either's aliases.
TEST(ConsoleScriptCorpus, TwoScriptsShareTheirAliasesAsTheGameRunsThem) {
    Corpus corpus(20261214);
    std::size_t throughTheOther = 0;
    for (int n = 0; n < 500; ++n) {
        const std::string other = corpus.script(), script = corpus.script();
        SCOPED_TRACE("pair " + std::to_string(n) + ": " + other + " | " + script);
        const Bytes file = bytesOf(script);
        const script::AliasSets both = script::aliasesOf({other, script});
        const std::vector<Hit> hits = findHits(FileFormat::Config, file, &both);
        const std::set<std::size_t> modelAt = modelFindings({other, script}, script);
        ASSERT_EQ(readerFindings(script, hits, modelAt), modelAt)
            << around(script, readerFindings(script, hits, modelAt), modelAt);
        throughTheOther += readerFindings(script, hits).size() - readerFindings(script, findHits(FileFormat::Config, file)).size();

        const std::string cleaned = textOf(withoutHits(file, hits));
        const script::AliasSets after = script::aliasesOf({other, cleaned});
        EXPECT_TRUE(findHits(FileFormat::Config, bytesOf(cleaned), &after).empty())
            << ::testing::PrintToString(other) << "\n" << ::testing::PrintToString(script) << "\n"
            << ::testing::PrintToString(cleaned);
        EXPECT_TRUE(modelFindings({other, cleaned}, cleaned).empty());
    }
    EXPECT_GT(throughTheOther, 20u) << "the pairs hold hijacks that need the other script's aliases";
}

// ---- the run order at start ----------------------------------------------------

// A game tree: valve.rc, config.cfg and four scripts s0..s3 in cstrike, each
// read alike by every build (no byte from 0x80 up, no long command),
// s<n> exec'ing only scripts of a higher number.
// A script may be padded past the command buffer: exec reads it line by
// line in the later builds, at once in the others.
struct Tree {
    std::string valveRc, config;
    std::string scripts[4];
    bool padded[4] = {false, false, false, false};
};

Tree treeOf(std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    Tree tree;
    for (std::size_t n = 2 + pick(4); n > 0; --n) {
        const char* const lines[] = {"exec config.cfg", "unbind F2", "echo hi"};
        const std::size_t which = pick(7);
        tree.valveRc += (which < 4 ? "exec s" + std::to_string(which) + ".cfg" : std::string(lines[which - 4])) + "\n";
    }
    tree.config = std::string(pick(2) ? "unbindall\n" : "") + (pick(2) ? "bind F3 \"+attack\"\n" : "");
    for (std::size_t i = 0; i < 4; ++i) {
        bool execs = false;
        for (std::size_t n = 1 + pick(5); n > 0; --n) {
            const char* const lines[] = {"bind F2 \"connect 1.2.3.4\"", "bind F3 \"connect 5.6.7.8\"",
                                         "bind f2 \"+jump\"",           "bind F3 \"connect 9.9.9.9\"",
                                         "unbind F3",                   "unbindall",
                                         "echo hi"};
            const std::size_t which = pick(10);
            if (which >= 7 && i < 3 && !execs) {
                execs = true;  // one exec each: the order stays a few dozen scripts long
                tree.scripts[i] += "exec s" + std::to_string(i + 1 + pick(3 - i)) + ".cfg\n";
            } else {
                tree.scripts[i] += std::string(lines[which % 7]) + "\n";
            }
        }
        tree.padded[i] = pick(5) == 0;
        while (tree.padded[i] && tree.scripts[i].size() < 16600) tree.scripts[i] += "// " + std::string(300, '.') + "\n";
    }
    return tree;
}

// The game's start, plainly: the command buffer as a list of commands. An
// exec of a script read at once puts its commands in front of what the
// buffer holds; one read line by line runs what the buffer holds first,
// then puts each line in front and runs the buffer (Cmd_Exec_f's loop).
// `byLine`: the padded scripts this build reads line by line, by bit.
// `file`: 4 valve.rc, 5 config.cfg, else s<file>.
struct Step {
    int file;
    std::size_t at;
    std::vector<std::string> argv;
};

const std::string& textOfFile(const Tree& tree, int file) {
    return file == 4 ? tree.valveRc : file == 5 ? tree.config : tree.scripts[file];
}

struct Start {
    const Tree& tree;
    unsigned byLine;
    std::vector<Step> steps;  // every command run, in order, but the execs

    static void putInFront(std::deque<Step>& buffer, int file, std::vector<ModelCommand> commands) {
        for (std::size_t i = commands.size(); i-- > 0;)
            buffer.push_front({file, commands[i].firstToken, std::move(commands[i].argv)});
    }

    void run(std::deque<Step>& buffer) {
        while (!buffer.empty()) {
            Step step = std::move(buffer.front());
            buffer.pop_front();
            const std::vector<std::string>& argv = step.argv;
            if (argv.size() != 2 || lower(argv[0]) != "exec") {
                if (!argv.empty()) steps.push_back(std::move(step));
                continue;
            }
            const int file = argv[1] == "config.cfg" ? 5 : argv[1][1] - '0';
            if (file < 4 && (byLine >> file & 1)) {
                run(buffer);
                for (const auto& line : parsedLines(tree.scripts[file])) {
                    putInFront(buffer, file, runLine(line, false));
                    run(buffer);
                }
            } else {
                putInFront(buffer, file, runBuffer(textOfFile(tree, file)));
            }
        }
    }
};

// Whether a command undoes a bind of `key`: the key bound again to what does
// not connect, unbound, or every key unbound.
bool undoes(const std::vector<std::string>& argv, const std::string& key) {
    const std::string name = lower(argv[0]);
    if (name == "unbindall") return true;
    if (name == "unbind") return argv.size() == 2 && sameKey(argv[1], key);
    std::set<std::string> visited;
    return name == "bind" && argv.size() == 3 && isKey(argv[1]) && sameKey(argv[1], key) &&
           !Model({}, false, false).connects(argv, 0, visited);
}

TEST(ConsoleScriptCorpus, ABindReplacedLaterInTheOrderTheGameStartsInIsDead) {
    std::mt19937 random(20261215);
    std::size_t deadSeen = 0, deadDeepSeen = 0, orderDecides = 0;
    for (int n = 0; n < 150; ++n) {
        const Tree tree = treeOf(random);
        const std::string names[] = {"cstrike\\s0.cfg", "cstrike\\s1.cfg", "cstrike\\s2.cfg", "cstrike\\s3.cfg",
                                     "valve\\valve.rc", "cstrike\\config.cfg"};
        std::string shown;
        for (int f = 0; f < 6; ++f) shown += names[f] + ":\n" + textOfFile(tree, f);
        SCOPED_TRACE("tree " + std::to_string(n) + "\n" + shown);
        testing::FakePlatform disk;
        for (int f = 0; f < 6; ++f)
            disk.files["D:\\CS16\\" + names[f]] = testing::FakePlatform::bytes(textOfFile(tree, f));
        const Scan scan = scanGameFolder(disk, "D:\\CS16");
        std::set<std::pair<std::string, std::size_t>> scanned;
        for (const Finding& f : scan.findings)
            for (int file = 0; file < 6; ++file)
                if (f.file == names[file])
                    scanned.insert({f.file, textOfFile(tree, file).find(f.hit.content, f.hit.begin)});

        // The model: each file's own findings, and those the run order kills.
        // Every build's start: each padded script read at once or line by line.
        unsigned paddedBits = 0;
        for (int f = 0; f < 4; ++f) paddedBits |= tree.padded[f] ? 1u << f : 0u;
        std::vector<std::vector<Step>> starts;
        for (unsigned byLine = 0; byLine < 16; ++byLine) {
            if ((byLine & ~paddedBits) != 0) continue;
            Start start{tree, byLine, {}};
            std::deque<Step> buffer;
            Start::putInFront(buffer, 4, runBuffer(tree.valveRc));
            start.run(buffer);
            starts.push_back(std::move(start.steps));
        }
        std::set<int> run{4, 5};  // read by the scan whether or not valve.rc runs them
        for (const Step& step : starts[0]) run.insert(step.file);
        // A script exec'd by one command of all, by a caller so known: its
        // place in the order is the scan's to know too.
        int execsOf[6] = {0, 0, 0, 0, 0, 0}, callerOf[6] = {-1, -1, -1, -1, -1, -1};
        for (int f = 0; f < 6; ++f)
            for (const ModelCommand& command : runBuffer(textOfFile(tree, f)))
                if (command.argv.size() == 2 && lower(command.argv[0]) == "exec") {
                    const int target = command.argv[1] == "config.cfg" ? 5 : command.argv[1][1] - '0';
                    ++execsOf[target];
                    callerOf[target] = f;
                }
        // (A script on the way there read line by line leaves it unknown to the scan.)
        const auto known = [&](int f) {
            int depth = 0;
            for (; f != 4; f = callerOf[f], ++depth)
                if (f < 0 || f == 5 || execsOf[f] != 1 || depth > 8 || (depth > 0 && tree.padded[f])) return -1;
            return depth;
        };
        std::set<std::size_t> ownFindings[6];
        for (int f = 0; f < 6; ++f) ownFindings[f] = Model({textOfFile(tree, f)}, false, false).findings(textOfFile(tree, f));
        for (int f : run) {
            for (std::size_t at : ownFindings[f]) {
                // Dead where every build's start undoes it after it last runs.
                bool dead = true, deadInOne = false;
                for (const std::vector<Step>& steps : starts) {
                    const auto last = std::find_if(steps.rbegin(), steps.rend(),
                                                   [&](const Step& s) { return s.file == f && s.at == at; });
                    const std::string key = last == steps.rend() ? std::string() : last->argv[1];
                    const bool here = last != steps.rend() && std::any_of(steps.rbegin(), last, [&](const Step& s) {
                                          return undoes(s.argv, key);
                                      });
                    dead = dead && here;
                    deadInOne = deadInOne || here;
                }
                orderDecides += deadInOne && !dead;
                const bool found = scanned.count({names[f], at}) > 0;
                SCOPED_TRACE(names[f] + " at " + std::to_string(at));
                // Nothing the game keeps is missed; what the scan drops, the game drops too.
                if (!dead) {
                    EXPECT_TRUE(found);
                }
                if (known(f) >= 1) {
                    EXPECT_EQ(found, !dead);
                }
                deadSeen += dead && !found;
                deadDeepSeen += dead && !found && known(f) >= 2;
            }
        }
        // And the scan finds nothing the files' own model does not.
        for (const auto& [file, at] : scanned) {
            bool inModel = false;
            for (int f = 0; f < 6; ++f)
                if (names[f] == file) inModel = ownFindings[f].count(at) > 0;
            EXPECT_TRUE(inModel) << file << " at " << at;
        }
    }
    EXPECT_GT(deadSeen, 50u) << "the trees hold binds the run order kills";
    EXPECT_GT(deadDeepSeen, 10u) << "and some made two execs or more from valve.rc";
    EXPECT_GT(orderDecides, 20u) << "and some whose fate the line-by-line order decides";
}

}  // namespace
}  // namespace halvorn::health
