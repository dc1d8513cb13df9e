#include "repair/health_check/rules.h"

#include <algorithm>
#include <map>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <tuple>

#include "model/texts.h"
#include "repair/health_check/parsing/command_menu.h"
#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/parsing/key_values.h"
#include "repair/health_check/parsing/text_view.h"
#include "repair/health_check/parsing/version_resource.h"
#include "repair/master_servers.h"

namespace halvorn::health {
namespace {

using keyvalues::Item;

// The game runs these at start from the mod folder it starts in; the
// Chinese layout starts in cstrike_schinese and falls back to cstrike and
// valve, so all three are read.
const char* const kScriptFolders[] = {"cstrike", "cstrike_schinese", "valve"};
const char* const kStartupScripts[] = {"autoexec.cfg", "userconfig.cfg", "valve.rc", "config.cfg", "hw\\*.cfg"};
// Run later, from the same folders: when the player hosts a game or a bot
// match, and with the joystick settings.
const char* const kLaterScripts[] = {"listenserver.cfg", "game.cfg", "joystick.cfg"};

struct ListedFile {
    FileFormat format;
    const char* path;
};
const ListedFile kOtherFiles[] = {
    {FileFormat::Menu, "cstrike\\resource\\GameMenu.res"},
    {FileFormat::Menu, "valve\\resource\\GameMenu.res"},
    {FileFormat::Menu, "cstrike_schinese\\resource\\GameMenu.res"},
    {FileFormat::MasterList, "platform\\config\\MasterServers.vdf"},
    {FileFormat::MasterList, "platform\\config\\rev_MasterServers.vdf"},
    {FileFormat::MasterList, "platform\\config\\MasterServers2.vdf"},
    {FileFormat::ServerBrowser, "platform\\config\\ServerBrowser.vdf"},
    {FileFormat::CommandMenu, "cstrike_schinese\\commandmenu.txt"},
    {FileFormat::CommandMenu, "cstrike_schinese\\spectatormenu.txt"},
    {FileFormat::CommandMenu, "cstrike_schinese\\spectcammenu.txt"},
    {FileFormat::CommandMenu, "cstrike\\commandmenu.txt"},
    {FileFormat::CommandMenu, "cstrike\\spectatormenu.txt"},
    {FileFormat::CommandMenu, "cstrike\\spectcammenu.txt"},
    {FileFormat::Module, "*.asi"},
    {FileFormat::Module, "*.flt"},
    // The game asks for it by bare name, and Windows looks in the program's
    // folder before the system's.
    {FileFormat::Module, "opengl32.dll"},
};

// What the game's own folder holds of its sound library: the codecs it
// loads at start. Exact names, compared without regard to case; any other
// module beside them is somebody else's.
const char* const kStockModules[] = {"Mp3dec.asi", "Mssv12.asi", "Mssv24.asi", "Mssv29.asi"};
// The later sound library's codecs and filters, which builds of the game
// put beside its Mss32.dll. Known by their name and their maker's version
// resource together (isSoundLibraryModule).
const char* const kSoundLibraryModules[] = {"binkawin.asi", "mssmp3.asi", "mssvoice.asi", "mssogg.asi",
                                            "mssdsp.flt",   "mssds3d.flt", "msseax.flt",  "mssdolby.flt",
                                            "msssrs.flt"};
const char* const kSoundLibraryMaker = "RAD Game Tools";

std::vector<Rule> makeRules() {
    std::vector<Rule> table(1, Rule{{}, FileFormat::Config});
    for (const char* folder : kScriptFolders)
        for (const char* file : kStartupScripts) table[0].files.push_back(std::string(folder) + "\\" + file);
    for (const char* folder : kScriptFolders)
        for (const char* file : kLaterScripts) table[0].files.push_back(std::string(folder) + "\\" + file);
    for (const ListedFile& file : kOtherFiles) {
        if (table.back().format != file.format) table.push_back(Rule{{}, file.format});
        table.back().files.emplace_back(file.path);
    }
    return table;
}

std::string bytesOf(std::string_view text, std::size_t begin, std::size_t end) {
    return std::string(text.substr(begin, end - begin));
}

// ---- the game's console script ------------------------------------------

bool isSpaceByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The bytes a person reading the file sees as nothing: a command of only
// these is a stray separator's, and a line of them and one hit goes whole.
bool isBlank(std::string_view text, const script::Command& command) {
    if (!command.tokens.empty() || command.comment != std::string_view::npos) return false;
    for (std::size_t i = command.begin; i < command.end; ++i)
        if (!isSpaceByte(text[i])) return false;
    return true;
}

std::size_t trimmedBegin(std::string_view text, std::size_t begin, std::size_t end) {
    while (begin < end && isSpaceByte(text[begin])) ++begin;
    return begin;
}

std::size_t trimmedEnd(std::string_view text, std::size_t begin, std::size_t end) {
    while (end > begin && isSpaceByte(text[end - 1])) --end;
    return end;
}

std::size_t quotesIn(std::string_view text, std::size_t begin, std::size_t end) {
    return static_cast<std::size_t>(std::count(text.begin() + begin, text.begin() + end, '"'));
}

// Only these are findings: what the game runs to connect, and what arms a
// key or a name to connect.
std::optional<HijackKind> scriptKindOf(const script::Command& command) {
    if (command.tokens.empty()) return std::nullopt;
    const std::string_view name = command.tokens[0].value;
    if (sameIgnoringAsciiCase(name, "connect")) return HijackKind::StartupConnect;
    if (sameIgnoringAsciiCase(name, "bind")) return HijackKind::BindConnect;
    if (sameIgnoringAsciiCase(name, "alias")) return HijackKind::AliasConnect;
    return std::nullopt;
}

// The commands between two line feeds.
struct ScriptLine {
    std::size_t first = 0, last = 0;  // command indexes
    std::size_t begin = 0;            // its first byte (after a byte order mark)
};

std::vector<ScriptLine> linesOf(std::string_view text, const std::vector<script::Command>& commands) {
    std::vector<ScriptLine> lines;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i == 0 || commands[i - 1].ends == script::End::LineFeed) lines.push_back({i, i, commands[i].begin});
        lines.back().last = i;
    }
    if (!lines.empty() && text.substr(0, 3) == "\xEF\xBB\xBF") lines[0].begin = 3;
    return lines;
}

// What a cleaning takes, so that the rest runs as if the command had never
// been written, and reads so too. Every range starts where a command may
// start and ends where one ends, so the game cuts what is left exactly as
// before, less the removed commands:
// - a command that the line buffer cut, or that follows such a cut, goes
//   exactly from its first byte to the next command's (the cut depends on
//   every byte's place);
// - a line with nothing but the command (spaces and stray ';' aside) goes
//   whole with its line end; at the end of a file without a final line end
//   whole lines take the line end before them instead;
// - a "//" comment to the end of the line after the command stays (it is
//   never the hijack and may be the player's), unless quotes before it
//   would then pair differently;
// - one of several commands goes with the ';' after it, or, when it is the
//   last, with the ';' before it ("echo hi; connect x" -> "echo hi"),
//   unless that previous command is itself a hit: then it goes alone.
class ScriptCleaning {
public:
    ScriptCleaning(std::string_view text, const script::Reader& reader)
        : text_(script::readPart(text)), whole_(text), commands_(reader.commands()) {}

    // [begin, end) for the hit command `k` of `line`; `hit` says which
    // commands are hits.
    std::pair<std::size_t, std::size_t> rangeOf(const ScriptLine& line, std::size_t k, const std::vector<bool>& hit,
                                                bool& wholeLine) const {
        const script::Command& c = commands_[k];
        wholeLine = false;
        const std::size_t low = std::max(c.begin, line.begin);
        const std::size_t tb = trimmedBegin(text_, low, c.end);
        // A command whose rest the buffer drops: its first 1,023 bytes and
        // the one after, as the other reading takes a cut command, so both
        // go on from the same byte.
        if (c.dropped) return {c.begin, c.end + 1};
        // Its line end stays: taking it would join the cut command's line
        // with the next one.
        if (c.ends == script::End::Overlong || c.startsAfterCut)
            return {c.begin, c.ends == script::End::LineFeed ? c.end : c.next};
        if (c.comment == std::string_view::npos && othersBlank(line, k) && !lineHasCut(line)) {
            wholeLine = true;
            return {line.begin, commands_[line.last].next};
        }
        if (c.comment != std::string_view::npos && c.ends != script::End::Semicolon &&
            quotesIn(text_, tb, c.comment) % 2 == 0)
            return {tb, c.comment};
        if (c.ends == script::End::Semicolon) {
            // Before a command the line buffer cuts, exactly this command's
            // bytes and its ';': the next one must start where it started,
            // or the cut would fall elsewhere.
            if (k + 1 >= commands_.size()) return {tb, c.next};
            const script::Command& next = commands_[k + 1];
            if (next.ends == script::End::Overlong || next.dropped) return {c.begin, c.next};
            return {tb, trimmedBegin(text_, next.begin, next.end)};
        }
        const std::size_t te = trimmedEnd(text_, tb, c.end);
        for (std::size_t p = k; p-- > line.first;) {
            if (isBlank(text_, commands_[p])) continue;
            if (hit[p] || commands_[p].ends != script::End::Semicolon) return {tb, te};
            // The ';' itself (past the bytes a dropping buffer leaves out).
            return {commands_[p].next - 1, te};
        }
        return {tb, te};
    }

    // Where the line end before `line` starts (its CR, for CRLF).
    std::size_t lineEndBefore(const ScriptLine& previous) const {
        std::size_t end = commands_[previous.last].end;
        if (end > previous.begin && text_[end - 1] == '\r') --end;
        return end;
    }

    // Whether the script runs to the end of the file without a final line
    // end (not stopped by a NUL).
    bool endsWithoutLineEnd() const {
        return text_.size() == whole_.size() && !commands_.empty() && commands_.back().ends == script::End::Text;
    }

private:
    bool lineHasCut(const ScriptLine& line) const {
        for (std::size_t i = line.first; i <= line.last; ++i)
            if (commands_[i].ends == script::End::Overlong || commands_[i].startsAfterCut || commands_[i].dropped)
                return true;
        return false;
    }

    bool othersBlank(const ScriptLine& line, std::size_t k) const {
        for (std::size_t i = line.first; i <= line.last; ++i)
            if (i != k && !isBlank(text_, commands_[i])) return false;
        return true;
    }

    std::string_view text_, whole_;
    const std::vector<script::Command>& commands_;
};

// A hit with the commands it stands for, in either reading.
// Puts the items in file order by where each begins, equal starts in the
// order given. Every list the rules sort goes through the one stable sort
// of positions below, so the program holds one copy of the sort, not one
// per type of item.
std::vector<std::size_t> fileOrderOf(const std::vector<std::size_t>& begins) {
    std::vector<std::size_t> order(begins.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return begins[a] < begins[b]; });
    return order;
}

template <typename T, typename BeginOf>
void sortInFileOrder(std::vector<T>& items, BeginOf beginOf) {
    std::vector<std::size_t> begins;
    begins.reserve(items.size());
    for (const T& item : items) begins.push_back(beginOf(item));
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : fileOrderOf(begins)) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

struct ScriptHit {
    Hit hit;
    std::vector<std::pair<const std::vector<script::Command>*, std::size_t>> commands;
};

Hit commandHit(std::string_view read, const script::Command& c, const std::string& target) {
    Hit hit;
    hit.kind = *scriptKindOf(c);
    hit.line = c.line;
    hit.content = bytesOf(read, c.tokens.front().begin, c.tokens.back().end);
    hit.target = target;
    if (hit.kind != HijackKind::StartupConnect && c.tokens.size() > 1) hit.key = std::string(c.tokens[1].value);
    return hit;
}

// The hits of the usual reading: the command buffer over the whole file.
std::vector<ScriptHit> usualHits(std::string_view text, const script::Reader& reader) {
    const std::vector<script::Command>& commands = reader.commands();
    const std::string_view read = reader.text();
    std::vector<bool> isHit(commands.size(), false);
    std::vector<std::optional<std::string>> targets(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!scriptKindOf(commands[i])) continue;
        targets[i] = reader.connectOf(commands[i]);
        isHit[i] = targets[i].has_value() && !reader.bindReplacedLater(commands, i);
    }
    const std::vector<ScriptLine> lines = linesOf(read, commands);
    const ScriptCleaning cleaning(text, reader);
    std::vector<ScriptHit> hits;
    std::vector<std::size_t> wholeLineHit(lines.size(), std::string_view::npos);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        for (std::size_t k = lines[li].first; k <= lines[li].last; ++k) {
            if (!isHit[k]) continue;
            ScriptHit found{commandHit(read, commands[k], *targets[k]), {{&commands, k}}};
            bool wholeLine = false;
            std::tie(found.hit.begin, found.hit.end) = cleaning.rangeOf(lines[li], k, isHit, wholeLine);
            if (wholeLine) wholeLineHit[li] = hits.size();
            hits.push_back(std::move(found));
        }
    }
    if (cleaning.endsWithoutLineEnd()) {
        for (std::size_t li = lines.size(); li-- > 0 && wholeLineHit[li] != std::string_view::npos;) {
            Hit& hit = hits[wholeLineHit[li]].hit;
            const std::size_t begin = li > 0 ? cleaning.lineEndBefore(lines[li - 1]) : lines[li].begin;
            // A hit before may own that line end (a command cut at the line buffer).
            const std::size_t index = wholeLineHit[li];
            const bool previousMoves = li > 0 && wholeLineHit[li - 1] != std::string_view::npos;
            if (!previousMoves && index > 0 && hits[index - 1].hit.end > begin) break;
            hit.begin = begin;
            if (li + 1 < lines.size()) hit.end = cleaning.lineEndBefore(lines[li]);
        }
    }
    return hits;
}

// Where a line-by-line hit must end so that the usual reading is not
// changed into a connect: when the command of the usual reading it lies in
// goes on past it with more tokens, taking the hit alone would make those
// the command ("bind F2 "connect x"<CR>connect<GBK>y" runs nothing at once,
// being a bind of too many arguments; without the bind it connects). The
// hit takes the rest of that command then. A command the line buffer cuts
// is left as it is: its bytes' places decide the cut.
std::size_t endInUsualReading(const std::vector<script::Command>& usual, std::string_view read, std::size_t begin,
                              std::size_t end) {
    const auto after = std::upper_bound(usual.begin(), usual.end(), begin,
                                        [](std::size_t at, const script::Command& c) { return at < c.begin; });
    if (after == usual.begin()) return end;
    const script::Command& c = *std::prev(after);
    // With tokens of its own before the hit, that command keeps its name
    // and stays as many words or more as its first line: it is left as it is.
    if (begin >= c.end || c.tokens.empty() || c.tokens.front().begin < begin || c.tokens.back().end <= end ||
        c.ends == script::End::Overlong || c.startsAfterCut)
        return end;
    return std::max(end, trimmedEnd(read, end, c.end));
}

// A hit of the line-by-line reading that lies inside a longer command of
// the usual reading takes that whole command when the rest of it, without
// the hit, would connect in either tokenizer: "bind F2<0x94>"connect
// F2<0x94>"connect" "1.2.3.4" is a bind of five arguments (refused); without
// its last line it is one of three that binds F2 to a connect.
void wholeWhereTheRestWouldConnect(const script::Reader& reader, Hit& hit) {
    const std::vector<script::Command>& usual = reader.commands();
    const std::string_view read = reader.text();
    const auto after = std::upper_bound(usual.begin(), usual.end(), hit.begin,
                                        [](std::size_t at, const script::Command& c) { return at < c.begin; });
    if (after == usual.begin()) return;
    const script::Command& c = *std::prev(after);
    if (c.tokens.empty() || hit.begin >= c.end || c.ends == script::End::Overlong || c.startsAfterCut) return;
    const std::size_t begin = trimmedBegin(read, c.begin, c.end), end = trimmedEnd(read, begin, c.end);
    if (hit.begin <= begin && hit.end >= end) return;
    std::string rest(read.substr(begin, hit.begin > begin ? hit.begin - begin : 0));
    if (hit.end < end) rest += read.substr(hit.end, end - hit.end);
    for (const script::HighBytes tokenizer : {script::HighBytes::EndAWord, script::HighBytes::ContinueIt}) {
        const script::Reader probe(rest, reader.elsewhere(), 0, false, tokenizer);
        for (const script::Command& command : probe.commands()) {
            if (!probe.connectOf(command)) continue;
            hit.begin = std::min(hit.begin, begin);
            hit.end = std::max(hit.end, end);
            return;
        }
    }
}

// The hits of the line-by-line reading. Each command lies inside one
// parsed line, which no byte of another line shares: it goes with the ';'
// after it, or alone (a "//" comment after it stays); the bytes that ended
// its line stay, so no two lines join.
std::vector<ScriptHit> lineHits(const script::Reader& reader) {
    const std::vector<script::Command>& commands = reader.lineCommands();
    const std::string_view read = reader.text();
    std::vector<ScriptHit> hits;
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const script::Command& c = commands[k];
        if (!scriptKindOf(c)) continue;
        const auto target = reader.connectOf(c);
        if (!target || reader.bindReplacedLater(commands, k)) continue;
        ScriptHit found{commandHit(read, c, *target), {{&commands, k}}};
        const std::size_t tb = trimmedBegin(read, c.begin, c.end);
        if (c.comment != std::string_view::npos && quotesIn(read, tb, c.comment) % 2 == 0) {
            found.hit.begin = tb;
            found.hit.end = trimmedEnd(read, tb, c.comment);
        } else if (c.ends == script::End::Semicolon) {
            found.hit.begin = tb;
            found.hit.end = c.next;
        } else {
            found.hit.begin = tb;
            found.hit.end = trimmedEnd(read, tb, c.end);
        }
        found.hit.end = endInUsualReading(reader.commands(), read, found.hit.begin, found.hit.end);
        wholeWhereTheRestWouldConnect(reader, found.hit);
        found.hit.runsWhole = false;
        found.hit.runsByLine = true;
        hits.push_back(std::move(found));
    }
    return hits;
}

// The two readings' hits as one list in file order: where a command is a
// hit in both, or their ranges meet, it is one hit that runs both ways.
std::vector<ScriptHit> mergedHits(std::vector<ScriptHit> usual, std::vector<ScriptHit> byLine) {
    std::vector<ScriptHit> all = std::move(usual);
    for (ScriptHit& hit : byLine) all.push_back(std::move(hit));
    sortInFileOrder(all, [](const ScriptHit& h) { return h.hit.begin; });
    std::vector<ScriptHit> merged;
    for (ScriptHit& next : all) {
        if (!merged.empty() && next.hit.begin < merged.back().hit.end) {
            ScriptHit& into = merged.back();
            // A command the readings cut differently ("connect x<CR>retry"
            // is one command at once, two line by line): shown with the hit
            // whose range takes it.
            const auto& [commands, k] = next.commands.front();
            const std::size_t at = (*commands)[k].tokens.front().begin;
            const auto& [intoCommands, intoK] = into.commands.front();
            bool known = (*intoCommands)[intoK].tokens.front().begin == at;
            for (const Hit::Part& part : into.hit.parts) known = known || part.begin == at;
            if (!known) into.hit.parts.push_back({at, at, next.hit.line, next.hit.content});
            into.hit.end = std::max(into.hit.end, next.hit.end);
            into.hit.runsWhole = into.hit.runsWhole || next.hit.runsWhole;
            into.hit.runsByLine = into.hit.runsByLine || next.hit.runsByLine;
            into.hit.runsWhereHighBytesEnd = into.hit.runsWhereHighBytesEnd || next.hit.runsWhereHighBytesEnd;
            into.hit.runsWhereHighBytesJoin = into.hit.runsWhereHighBytesJoin || next.hit.runsWhereHighBytesJoin;
            into.hit.runsWhereRestRuns = into.hit.runsWhereRestRuns || next.hit.runsWhereRestRuns;
            into.hit.runsWhereRestDropped = into.hit.runsWhereRestDropped || next.hit.runsWhereRestDropped;
            into.commands.insert(into.commands.end(), next.commands.begin(), next.commands.end());
            continue;
        }
        merged.push_back(std::move(next));
    }
    return merged;
}

// A chain of aliases is one hijack: hits joined where one runs a name
// another defines. Each group becomes its first hit that is no alias (the
// bind or the command that sets it off), or its first, with the others as
// its parts. `others`: the readers of the other builds, when there are any;
// each command is looked into by the reader it comes from.
std::vector<Hit> chainsJoined(std::vector<ScriptHit> hits, const script::Reader& reader,
                              std::initializer_list<const script::Reader*> others) {
    const std::size_t n = hits.size();
    std::vector<std::size_t> group(n);
    for (std::size_t i = 0; i < n; ++i) group[i] = i;
    auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    std::map<std::string, std::vector<std::size_t>, std::less<>> definedBy;
    std::vector<std::vector<std::string>> calls(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [commands, k] : hits[i].commands) {
            const script::Reader* owner = &reader;
            for (const script::Reader* other : others)
                if (other && (commands == &other->commands() || commands == &other->lineCommands())) owner = other;
            for (std::string& name : owner->definesOf((*commands)[k])) definedBy[name].push_back(i);
            for (std::string& name : owner->callsOf((*commands)[k])) calls[i].push_back(std::move(name));
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (const std::string& name : calls[i])
            if (const auto found = definedBy.find(name); found != definedBy.end())
                for (std::size_t j : found->second) group[root(i)] = root(j);
    std::vector<std::size_t> headOf(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t& head = headOf[root(i)];
        if (head == n || (hits[head].hit.kind == HijackKind::AliasConnect && hits[i].hit.kind != HijackKind::AliasConnect))
            head = i;
    }
    std::vector<Hit> out;
    std::vector<std::size_t> placeOf(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (headOf[root(i)] != i) continue;
        placeOf[i] = out.size();
        out.push_back(hits[i].hit);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t head = headOf[root(i)];
        if (head == i) continue;
        Hit& into = out[placeOf[head]];
        const Hit& part = hits[i].hit;
        into.parts.push_back({part.begin, part.end, part.line, part.content});
        into.parts.insert(into.parts.end(), part.parts.begin(), part.parts.end());
        into.runsWhole = into.runsWhole || part.runsWhole;
        into.runsByLine = into.runsByLine || part.runsByLine;
        into.runsWhereHighBytesEnd = into.runsWhereHighBytesEnd || part.runsWhereHighBytesEnd;
        into.runsWhereHighBytesJoin = into.runsWhereHighBytesJoin || part.runsWhereHighBytesJoin;
        into.runsWhereRestRuns = into.runsWhereRestRuns || part.runsWhereRestRuns;
        into.runsWhereRestDropped = into.runsWhereRestDropped || part.runsWhereRestDropped;
    }
    sortInFileOrder(out, [](const Hit& h) { return h.begin; });
    return out;
}

// The hit of `hits` that stands for the same command as `hit` (the same
// first token), if any.
ScriptHit* sameCommand(std::vector<ScriptHit>& hits, const ScriptHit& hit) {
    const auto at = [](const ScriptHit& h) {
        const auto& [commands, k] = h.commands.front();
        return (*commands)[k].tokens.front().begin;
    };
    for (ScriptHit& have : hits)
        if (at(have) == at(hit)) return &have;
    return nullptr;
}

// A hit only the dropping buffer runs lies where the others read other
// commands around it (their quotes counted afresh after a cut): it takes
// its own bytes alone, with the ';' after it, so that nothing they run
// goes with it; a command whose rest is dropped takes its first 1,023 bytes
// and the next, where the others cut it.
void narrowToItsCommand(ScriptHit& hit, std::string_view read) {
    const auto& [commands, k] = hit.commands.front();
    const script::Command& c = (*commands)[k];
    if (c.dropped) {
        hit.hit.begin = c.begin;
        hit.hit.end = c.end + 1;
        return;
    }
    hit.hit.begin = trimmedBegin(read, c.begin, c.end);
    if (c.ends == script::End::Semicolon && c.comment == std::string_view::npos) hit.hit.end = c.next;
    else hit.hit.end = trimmedEnd(read, hit.hit.begin, std::min(c.end, c.comment));
}

// The hits of one tokenizer's reader, both readings of the file.
std::vector<ScriptHit> readerHits(std::string_view text, const script::Reader& reader) {
    std::vector<ScriptHit> found = usualHits(text, reader);
    if (reader.readsLineByLine()) found = mergedHits(std::move(found), lineHits(reader));
    return found;
}

std::vector<Hit> scriptHits(std::string_view text, const script::AliasSets* aliases, std::size_t bufferBefore) {
    // Each build's reading with the aliases that build reads.
    const auto setOf = [aliases](script::HighBytes highBytes, script::LongCommands longCommands) {
        return aliases ? &aliases->of(highBytes, longCommands) : nullptr;
    };
    const script::Reader reader(text, setOf(script::HighBytes::EndAWord, script::LongCommands::RestRuns), bufferBefore);
    std::vector<ScriptHit> found = readerHits(text, reader);
    // Where a byte from 0x80 up follows a word's byte, build 6152 reads the
    // words otherwise (script::HighBytes): what it runs counts too.
    std::optional<script::Reader> joining;
    // (or where its aliases differ, defined so in another script).
    if (script::highBytesMatter(script::readPart(text)) || (aliases && aliases->joiningDiffers)) {
        joining.emplace(text, setOf(script::HighBytes::ContinueIt, script::LongCommands::RestRuns), bufferBefore, true,
                        script::HighBytes::ContinueIt);
        std::vector<ScriptHit> more = readerHits(text, *joining);
        for (ScriptHit& hit : found) hit.hit.runsWhereHighBytesJoin = false;
        for (ScriptHit& hit : more) hit.hit.runsWhereHighBytesEnd = false;
        found = mergedHits(std::move(found), std::move(more));
    }
    // A command longer than the line buffer: the client rebuild drops its
    // rest where the others run it (script::LongCommands).
    std::optional<script::Reader> dropping;
    const auto& commands = reader.commands();
    if (std::any_of(commands.begin(), commands.end(), [](const auto& c) { return c.ends == script::End::Overlong; }) ||
        (aliases && aliases->droppingDiffers)) {
        dropping.emplace(text, setOf(script::HighBytes::EndAWord, script::LongCommands::RestDropped), bufferBefore,
                         true, script::HighBytes::EndAWord, script::LongCommands::RestDropped);
        for (ScriptHit& hit : found) hit.hit.runsWhereRestDropped = false;
        std::vector<ScriptHit> more;
        for (ScriptHit& hit : readerHits(text, *dropping)) {
            if (ScriptHit* same = sameCommand(found, hit)) {
                same->hit.runsWhereRestDropped = true;
                continue;
            }
            narrowToItsCommand(hit, script::readPart(text));
            hit.hit.runsWhereRestRuns = false;
            hit.hit.runsWhereHighBytesJoin = false;
            more.push_back(std::move(hit));
        }
        found = mergedHits(std::move(found), std::move(more));
    }
    std::vector<Hit> hits =
        chainsJoined(std::move(found), reader, {joining ? &*joining : nullptr, dropping ? &*dropping : nullptr});
    for (Hit& hit : hits) {
        hit.twoReadings = reader.readsLineByLine();
        hit.twoTokenizers = joining.has_value();
        hit.twoCuts = dropping.has_value();
    }
    if (!reader.complete() || (joining && !joining->complete()) || (dropping && !dropping->complete())) {
        // First, so the hits stay in file order: it stands for no bytes.
        Hit unchecked;
        unchecked.kind = HijackKind::Unchecked;
        hits.insert(hits.begin(), std::move(unchecked));
    }
    return hits;
}

// ---- KeyValues files ------------------------------------------------------

std::string pairAsWritten(std::string_view text, const Item& item) {
    return bytesOf(text, item.begin, item.end);
}

Hit blockHit(HijackKind kind, std::string_view text, const Item& block, const Item* shown, std::string target) {
    Hit hit;
    hit.kind = kind;
    const keyvalues::Range range = keyvalues::removalRange(text, block);
    hit.begin = range.begin;
    hit.end = range.end;
    hit.line = block.line;
    const std::size_t keyEnd = block.begin + block.key.size() + (text[block.begin] == '"' ? 2 : 0);
    hit.content = shown ? pairAsWritten(text, *shown) : bytesOf(text, block.begin, keyEnd);
    hit.target = std::move(target);
    return hit;
}

// A menu item's command is a menu action ("OpenServerBrowser") or, after
// "engine", console script the game runs.
// What a command connects to in any build: each with the aliases it reads.
std::optional<std::string> connectsInAnyBuild(std::string_view command, const script::AliasSets* aliases) {
    if (!aliases) return script::connectIn(command);
    std::optional<std::string> found = script::connectIn(command, &aliases->usual);
    if (!found && aliases->joiningDiffers) found = script::connectIn(command, &aliases->joining);
    if (!found && aliases->droppingDiffers) found = script::connectIn(command, &aliases->dropping);
    return found;
}

std::optional<std::string> menuCommandConnects(std::string_view command, const script::AliasSets* aliases) {
    const script::Words words = script::wordsOf(command);
    return connectsInAnyBuild(sameIgnoringAsciiCase(words.name, "engine") ? words.rest : command, aliases);
}

void collectMenuHits(std::string_view text, const std::vector<Item>& items, bool inMenu,
                     const script::AliasSets* aliases, std::vector<Hit>& hits) {
    for (const Item& item : items) {
        if (!item.block) continue;
        const Item* command = inMenu ? keyvalues::find(item.children, "command") : nullptr;
        if (command && !command->block) {
            if (const auto target = menuCommandConnects(command->value, aliases)) {
                hits.push_back(blockHit(HijackKind::MenuConnect, text, item, command, std::string(*target)));
                continue;
            }
        }
        collectMenuHits(text, item.children, true, aliases, hits);
    }
}

void collectFavourites(std::string_view text, const std::vector<Item>& items, std::vector<Hit>& hits) {
    for (const Item& item : items) {
        if (!item.block) continue;
        if (!sameIgnoringAsciiCase(item.key, "Favorites")) {
            collectFavourites(text, item.children, hits);
            continue;
        }
        for (const Item& entry : item.children) {
            if (!entry.block) continue;
            const Item* address = keyvalues::find(entry.children, "address");
            if (address && address->block) address = nullptr;
            hits.push_back(blockHit(HijackKind::Favourite, text, entry, address,
                                    address ? std::string(address->value) : std::string()));
        }
    }
}

void collectMasterAddresses(const std::vector<Item>& items, std::vector<const Item*>& out) {
    for (const Item& item : items) {
        if (item.block) collectMasterAddresses(item.children, out);
        else if (sameIgnoringAsciiCase(item.key, "addr")) out.push_back(&item);
    }
}

const std::vector<std::string>& ourMasters() {
    static const std::vector<std::string> masters = [] {
        std::vector<std::string> addresses;
        const auto items = keyvalues::parse(kMasterServerList);
        std::vector<const Item*> found;
        if (items) collectMasterAddresses(*items, found);
        for (const Item* item : found) addresses.emplace_back(item->value);
        return addresses;
    }();
    return masters;
}

bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && sameIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

std::string_view trimmed(std::string_view address) {
    while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
    while (!address.empty() && address.back() == ' ') address.remove_suffix(1);
    return address;
}

std::string_view hostOf(std::string_view address) { return address.substr(0, address.find(':')); }

// The game ships its list naming the publisher's own masters by name
// (hlmaster.valvesoftware.com, hl1master.steampowered.com ...). They are
// nobody's hijack, and no one else can name a host in those domains.
bool isTheGamesOwnMaster(std::string_view address) {
    const std::string_view host = hostOf(address);
    for (std::string_view domain : {"valvesoftware.com", "steampowered.com"})
        if (sameIgnoringAsciiCase(host, domain) || endsWithIgnoringAsciiCase(host, "." + std::string(domain)))
            return true;
    return false;
}

// The publisher's masters of the game's older builds, by the addresses and
// the host those builds name. They stopped answering long ago: an install
// that still asks them finds no servers, which is what the repair mends.
bool isTheGamesOldMaster(std::string_view address) {
    const std::string_view host = hostOf(address);
    for (std::string_view old : {"207.173.177.10", "207.173.177.11", "207.173.177.12", "69.28.151.162",
                                 "72.165.61.189", "72.165.61.190", "68.142.72.250", "hlmaster1.hlauth.net"})
        if (sameIgnoringAsciiCase(host, old)) return true;
    return false;
}

bool isOurMaster(std::string_view address) {
    for (const std::string& ours : ourMasters())
        if (sameIgnoringAsciiCase(address, ours)) return true;
    return isTheGamesOwnMaster(address);
}

// One row for the whole list, naming the masters the game asks: nobody can
// tell a community's master from a rogue one by its address, and a list
// whose masters no longer answer is mended by the repair, not cleaned here.
std::vector<Hit> masterHits(const std::vector<Item>& items) {
    std::vector<const Item*> addresses;
    collectMasterAddresses(items, addresses);
    Hit hit;
    hit.kind = HijackKind::OldMasterServers;
    for (const Item* address : addresses) {
        const std::string_view value = trimmed(address->value);
        if (isOurMaster(value)) continue;
        if (!isTheGamesOldMaster(value)) hit.kind = HijackKind::MasterServer;
        if (hit.content.empty()) {
            hit.begin = hit.end = address->begin;  // listed, never cleaned here
            hit.line = address->line;
        } else {
            hit.content += ", ";
        }
        hit.content += value;
    }
    if (hit.content.empty()) return {};
    hit.target = hit.content;
    return {std::move(hit)};
}

// A KeyValues file the game could not read either gives no hits: without
// sure item boundaries, a removal could cut the file anywhere.
std::vector<Hit> keyValuesHits(FileFormat format, std::string_view text, const script::AliasSets* aliases) {
    const auto items = keyvalues::parse(text);
    if (!items) return {};
    std::vector<Hit> hits;
    if (format == FileFormat::Menu) collectMenuHits(text, *items, false, aliases, hits);
    else if (format == FileFormat::ServerBrowser) collectFavourites(text, *items, hits);
    else hits = masterHits(*items);
    return hits;
}

// ---- the command menus ------------------------------------------------------

std::optional<std::string> buttonConnects(const menu::Entry& entry, const script::AliasSets* aliases) {
    if (!entry.runs) return std::nullopt;
    return connectsInAnyBuild(entry.command, aliases);
}

// A "retry" button is no ad: it names no server, it rejoins the one the
// player was just on (at a fresh start there is none), and players put one
// in their menus themselves. The reader never takes it for a connect.
bool rejoins(const menu::Entry& entry) {
    if (!entry.runs) return false;
    for (const script::Command& command : script::commandsOf(entry.command))
        if (!command.tokens.empty() && sameIgnoringAsciiCase(command.tokens[0].value, "retry")) return true;
    return false;
}

// A sub-menu that holds nothing but buttons that connect or rejoin, one of
// them to a server it names, is the hijack as a whole: taking its buttons
// alone would leave an empty sub-menu (or one of a lone "retry") behind.
bool onlyConnects(const menu::Entry& subMenu, const script::AliasSets* aliases, bool& namesServer) {
    if (!subMenu.closed || subMenu.children.empty()) return false;
    for (const menu::Entry& entry : subMenu.children) {
        if (entry.subMenu) {
            if (!onlyConnects(entry, aliases, namesServer)) return false;
            continue;
        }
        if (buttonConnects(entry, aliases)) namesServer = true;
        else if (!rejoins(entry)) return false;
    }
    return true;
}

bool everyButtonConnects(const menu::Entry& subMenu, const script::AliasSets* aliases) {
    bool namesServer = false;
    return onlyConnects(subMenu, aliases, namesServer) && namesServer;
}

std::string firstTarget(const menu::Entry& subMenu, const script::AliasSets* aliases) {
    for (const menu::Entry& entry : subMenu.children) {
        if (entry.subMenu) {
            std::string target = firstTarget(entry, aliases);
            if (!target.empty()) return target;
        } else if (const auto target = buttonConnects(entry, aliases)) {
            return *target;
        }
    }
    return {};
}

// The entry's tokens, with its lines when it has them to itself.
Hit menuEntryHit(std::string_view text, const menu::Entry& entry, std::string_view target) {
    Item span;
    span.begin = entry.begin;
    span.end = entry.end;
    const keyvalues::Range range = keyvalues::removalRange(text, span);
    Hit hit;
    hit.kind = HijackKind::MenuConnect;
    hit.begin = range.begin;
    hit.end = range.end;
    hit.line = entry.line;
    hit.content = bytesOf(text, entry.begin, entry.end);
    hit.target = std::string(target);
    return hit;
}

void collectCommandMenuHits(std::string_view text, const std::vector<menu::Entry>& entries,
                            const script::AliasSets* aliases, std::vector<Hit>& hits) {
    for (const menu::Entry& entry : entries) {
        if (entry.subMenu) {
            if (everyButtonConnects(entry, aliases)) hits.push_back(menuEntryHit(text, entry, firstTarget(entry, aliases)));
            else collectCommandMenuHits(text, entry.children, aliases, hits);
        } else if (const auto target = buttonConnects(entry, aliases)) {
            hits.push_back(menuEntryHit(text, entry, *target));
        }
    }
}

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = makeRules();
    return table;
}

void prepareRules() {
    rules();
    ourMasters();
}

std::vector<Hit> findHits(FileFormat format, const Bytes& file, const script::AliasSets* aliases,
                          std::size_t bufferBefore) {
    const std::string_view text = textOf(file);
    switch (format) {
        case FileFormat::Config: return scriptHits(text, aliases, bufferBefore);
        case FileFormat::Menu:
        case FileFormat::MasterList:
        case FileFormat::ServerBrowser: return keyValuesHits(format, text, aliases);
        case FileFormat::CommandMenu: {
            std::vector<Hit> hits;
            collectCommandMenuHits(text, menu::parse(text), aliases, hits);
            return hits;
        }
        case FileFormat::Module: break;  // the scan reports the file's presence; its bytes say nothing
    }
    return {};
}

Bytes withoutHits(const Bytes& file, const std::vector<Hit>& hits) {
    // The ticked hits and their parts may come in any order; there are few.
    struct Range {
        std::size_t begin, end;
        const std::string* replacement;  // none for a part
    };
    std::vector<Range> ranges;
    for (const Hit& hit : hits) {
        if (hit.begin >= hit.end) continue;
        ranges.push_back({hit.begin, hit.end, &hit.replacement});
        for (const Hit::Part& part : hit.parts)
            if (part.begin < part.end) ranges.push_back({part.begin, part.end, nullptr});
    }
    sortInFileOrder(ranges, [](const Range& r) { return r.begin; });
    Bytes out;
    out.reserve(file.size());
    std::size_t kept = 0;
    for (const Range& range : ranges) {
        const std::size_t begin = std::min(range.begin, file.size()), end = std::min(range.end, file.size());
        if (begin > kept) out.insert(out.end(), file.begin() + kept, file.begin() + begin);
        if (begin >= kept && range.replacement)
            out.insert(out.end(), range.replacement->begin(), range.replacement->end());
        kept = std::max(kept, end);
    }
    out.insert(out.end(), file.begin() + std::min(kept, file.size()), file.end());
    return out;
}

RunTime runTimeOf(const std::string& file) {
    const std::string name = file.substr(file.find_last_of("\\/") + 1);
    for (const char* hosting : {"listenserver.cfg", "game.cfg"})
        if (sameIgnoringAsciiCase(name, hosting)) return RunTime::WhenHosting;
    return RunTime::AtStart;
}

std::string explanation(HijackKind kind, const std::string& target, const std::string& key, RunTime when,
                        const std::string& trigger) {
    const std::string connects = target.empty() ? "重连上次的服务器" : "连接 " + target;
    switch (kind) {
        case HijackKind::StartupConnect:
            switch (when) {
                case RunTime::AtStart: return "游戏启动时自动" + connects;
                case RunTime::WhenHosting: return "创建游戏（开服或打机器人）时自动" + connects;
                case RunTime::OnKey: return "按 " + trigger + " 时" + connects;
                case RunTime::OnAlias: return "运行自定义命令 " + trigger + " 时" + connects;
            }
            return {};
        case HijackKind::BindConnect: return "按 " + key + " 时" + connects;
        case HijackKind::AliasConnect: return "运行自定义命令 " + key + " 时" + connects;
        case HijackKind::MenuConnect: return "菜单里的广告项：" + connects;
        case HijackKind::MasterServer:
            return std::string("游戏向这些主服务器查找服务器；查不到服务器时，请到“") + text::secondPage + "”页修复";
        case HijackKind::OldMasterServers:
            return std::string("游戏原版的旧主服务器，已不再应答，查不到服务器；请到“") + text::secondPage + "”页修复";
        case HijackKind::Favourite: return "收藏夹中的服务器（可能由服务器添加）";
        case HijackKind::LoaderModule: return "可疑的加载模块，本程序不删除";
        case HijackKind::Unchecked: return halvorn::text::cannotBeChecked;
    }
    return {};
}

bool tickedByDefault(HijackKind kind) {
    switch (kind) {
        case HijackKind::StartupConnect:
        case HijackKind::BindConnect:
        case HijackKind::AliasConnect:
        case HijackKind::MenuConnect: return true;
        default: return false;
    }
}

bool cleanable(HijackKind kind) {
    return kind != HijackKind::MasterServer && kind != HijackKind::OldMasterServers &&
           kind != HijackKind::LoaderModule && kind != HijackKind::Unchecked;
}

bool counted(HijackKind kind) {
    return kind != HijackKind::Favourite && kind != HijackKind::MasterServer && kind != HijackKind::OldMasterServers;
}

bool isStockModule(const std::string& fileName) {
    for (const char* stock : kStockModules)
        if (sameIgnoringAsciiCase(fileName, stock)) return true;
    return false;
}

bool hasSoundLibraryName(const std::string& fileName) {
    const auto named = [&](const char* name) { return sameIgnoringAsciiCase(fileName, name); };
    return std::any_of(std::begin(kSoundLibraryModules), std::end(kSoundLibraryModules), named);
}

bool isSoundLibraryModule(const std::string& fileName, const std::optional<Bytes>& versionResource) {
    if (!hasSoundLibraryName(fileName) || !versionResource) return false;
    const std::optional<std::u16string> maker = version::companyNameOf(*versionResource);
    if (!maker) return false;
    // "RAD Game Tools, Inc." as the library writes it, any case.
    const std::string_view wanted = kSoundLibraryMaker;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return std::search(maker->begin(), maker->end(), wanted.begin(), wanted.end(), [&](char16_t a, char b) {
               return lower(a) == lower(static_cast<char16_t>(b));
           }) != maker->end();
}

}  // namespace halvorn::health
