#include <algorithm>
#include <memory>

#include "platform/folder_paths.h"
#include "model/texts.h"
#include "repair/file_advice.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/cleaning/default_binds.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"
#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/parsing/file_text.h"
#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health {
namespace {

std::string withoutTrailingSeparators(std::string path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string joined(const std::string& folder, const std::string& relative) {
    if (folder.empty()) return relative;
    return relative.empty() ? folder : folder + "\\" + relative;
}

// Bytes of a file as the player reads them: in UTF-8 when the file is
// written so, otherwise in the system's code page as the game reads it.
std::string textOf(Platform& platform, const std::string& raw, bool utf8 = false) {
    if (raw.empty()) return {};
    return utf8 ? utf8Shown(raw) : platform.bytesToText(Bytes(raw.begin(), raw.end()));
}

// How the game comes to run a script: the file that ran it by exec (empty
// for a file the rules name), and when.
struct Origin {
    std::string ranBy;
    RunTime when = RunTime::AtStart;
    std::string trigger;  // the key or alias that execs it, raw bytes
    bool triggerInUtf8 = false;  // the file that names it is written in UTF-8
    // The most bytes that may stand in the game's command buffer when it
    // runs (script::Reader): whether it may be read line by line.
    std::size_t bufferBefore = 0;
    // Reached only through an exec name some builds refuse
    // (script::everyBuildOpens): only the others run it.
    bool someBuildsRefuse = false;
};

class Scanner {
    // A file read, waiting to be judged: what it holds is known once every
    // script the game runs is read.
    struct Reading {
        std::string relative, path;
        bool copy;
        FileFormat format;
        Origin origin;
        Bytes content;
    };

public:
    Scanner(Platform& platform, const std::string& gameFolder)
        : platform_(platform), roots_(platform.virtualStoreRoots()) {
        scan_.gameFolder = gameFolder;
        folder_ = withoutTrailingSeparators(gameFolder);
    }

    Scan run() {
        // An empty folder would put every path on the root of the current drive.
        if (folder_.empty()) return std::move(scan_);
        for (const Rule& rule : rules())
            for (const std::string& pattern : rule.files)
                for (const std::string& relative : expanded(pattern))
                    scanBoth(relative, rule.format, Origin{{}, runTimeOf(relative), {}});
        followExecs();
        settleRefusedNames();
        // Judged once every script is read: the game keeps one set of
        // aliases, so one file's alias counts where another file runs it.
        std::vector<std::string_view> scripts;
        for (const Reading& file : readings_)
            if (file.format == FileFormat::Config) scripts.push_back(health::textOf(file.content));
        aliases_ = script::aliasesOf(scripts);
        for (Pending& pending : pending_) {
            if (pending.file < readings_.size()) judge(readings_[pending.file]);
            else scan_.findings.push_back(std::move(pending.row));
        }
        dropUndoneAtStart();
        markGamesCopies();
        for (Listing& listing : listings_) scan_.listings.emplace_back(listing.folder, std::move(listing.names));
        // Every path looked at, once, whatever the ways it was read.
        for (const auto& [path, format] : seen_)
            if (std::find(scan_.tried.begin(), scan_.tried.end(), path) == scan_.tried.end()) scan_.tried.push_back(path);
        for (const std::string& path : lookedFor_)
            if (std::find(scan_.tried.begin(), scan_.tried.end(), path) == scan_.tried.end()) scan_.tried.push_back(path);
        return std::move(scan_);
    }

private:
    std::optional<std::string> twinOf(const std::string& path) const { return virtualStoreTwin(path, roots_); }

    // The files a rule's path names, relative to the game folder: itself, or
    // for a '*' in its last component every match in the game's folder and
    // in its VirtualStore copy.
    std::vector<std::string> expanded(const std::string& pattern) {
        const std::string name = lastComponent(pattern);
        if (name.find_first_of("*?") == std::string::npos) return {pattern};
        const std::string parent = parentFolder(pattern);
        const std::string folder = joined(folder_, parent);
        std::vector<std::string> relatives;
        auto addMatches = [&](const std::string& where) {
            for (const std::string& found : filesIn(where)) {
                if (!matchesWildcard(found, name)) continue;
                const std::string relative = joined(parent, found);
                auto same = [&](const std::string& r) { return sameIgnoringAsciiCase(r, relative); };
                const bool known = std::any_of(relatives.begin(), relatives.end(), same);
                if (!known) relatives.push_back(relative);
            }
        };
        addMatches(folder);
        if (const auto twin = twinOf(folder)) addMatches(*twin);
        // A file standing where the folder would be ("hw", which players make
        // so that nothing can be put in such a folder) holds nothing to list.
        const FileResult* refused = listingRefused(folder);
        if (refused && !platform_.fileExists(folder)) {
            const std::string shown = parent.empty() ? folder_ : parent;
            const FileResult why = *refused;
            pending_.push_back({kReady, uncheckedRow(shown, folder, false, halvorn::text::folderCannotBeListed, why)});
        }
        return relatives;
    }

    // Several patterns look in one folder ("*.asi" and "*.flt" in the game's
    // own, which holds hundreds of files): it is listed once.
    const std::vector<std::string>& filesIn(const std::string& folder) {
        for (const Listing& listing : listings_)
            if (listing.folder == folder) return listing.names;
        FileListing listed = platform_.listFilesWithReason(folder, "*");
        listings_.push_back({folder, std::move(listed.names), std::move(listed.result), false});
        return listings_.back().names;
    }

    // The folder's refusal the first time it is asked for, so that a folder
    // two patterns look in gets one row.
    const FileResult* listingRefused(const std::string& folder) {
        for (Listing& listing : listings_) {
            if (listing.folder != folder || listing.result.ok || listing.reported) continue;
            listing.reported = true;
            return &listing.result;
        }
        return nullptr;
    }

    void scanBoth(const std::string& relative, FileFormat format, const Origin& origin) {
        const std::string path = folder_ + "\\" + relative;
        scanFile(relative, path, false, format, origin);
        if (const auto twin = twinOf(path)) scanFile(relative, *twin, true, format, origin);
    }

    // Every script the game runs by exec from one the scan read, to any
    // depth; a file read once (a cycle ends there). The game opens the first
    // mod folder that holds the name, its VirtualStore copy first.
    void followExecs() {
        for (std::size_t i = 0; i < execs_.size(); ++i) {
            const auto [name, origin] = execs_[i];
            for (const std::string& relative : script::execCandidates(name)) {
                const std::string path = folder_ + "\\" + relative;
                const auto twin = twinOf(path);
                // Watched while missing: the game runs it once it is there.
                lookedFor_.push_back(path);
                if (twin) lookedFor_.push_back(*twin);
                if (!platform_.fileExists(path) && !(twin && platform_.fileExists(*twin))) continue;
                if (!wasSeen(path, FileFormat::Config)) {
                    scan_.reachedByExec.push_back(relative);
                    scanBoth(relative, FileFormat::Config, origin);
                } else {
                    raiseBufferBefore(path, twin, origin.bufferBefore);
                }
                break;
            }
        }
    }

    // A script first reached through a name some builds refuse may be run
    // by a name every build opens too, or by a script so reached: settled
    // once every exec is known, to a fixed point (a few scripts).
    void settleRefusedNames() {
        for (bool changed = true; changed;) {
            changed = false;
            for (Reading& reading : readings_) {
                if (!reading.origin.someBuildsRefuse) continue;
                for (const auto& [name, origin] : execs_) {
                    const Reading* opened = script::everyBuildOpens(name) ? scriptRead(name) : nullptr;
                    const Reading* caller = readingOf(origin.ranBy);
                    if (!opened || !sameIgnoringAsciiCase(opened->relative, reading.relative) || !caller ||
                        caller->origin.someBuildsRefuse)
                        continue;
                    reading.origin.someBuildsRefuse = false;
                    changed = true;
                    break;
                }
            }
        }
    }

    // A file read already (a startup script the rules name, exec'd by
    // valve.rc too) may stand behind more of the buffer when an exec runs it.
    void raiseBufferBefore(const std::string& path, const std::optional<std::string>& twin, std::size_t bufferBefore) {
        for (Reading& reading : readings_)
            if (reading.format == FileFormat::Config &&
                (sameIgnoringAsciiCase(reading.path, path) || (twin && sameIgnoringAsciiCase(reading.path, *twin))))
                reading.origin.bufferBefore = std::max(reading.origin.bufferBefore, bufferBefore);
    }

    void queueExecs(const std::string& relative, const Bytes& content, const Origin& parent) {
        const script::Reader reader(health::textOf(content), nullptr, parent.bufferBefore);
        for (const script::Reader::Exec& exec : reader.execs()) {
            Origin origin = parent;
            origin.ranBy = relative;
            origin.bufferBefore = exec.bufferBefore;
            origin.someBuildsRefuse = parent.someBuildsRefuse || !script::everyBuildOpens(exec.name);
            if (exec.by != script::Reader::Exec::By::Script) {
                origin.when = exec.by == script::Reader::Exec::By::Bind ? RunTime::OnKey : RunTime::OnAlias;
                origin.trigger = exec.key;
                origin.triggerInUtf8 = writtenInUtf8(content);
            }
            execs_.emplace_back(exec.name, std::move(origin));
        }
    }

    bool wasSeen(const std::string& path, FileFormat format) const {
        for (const auto& [seen, how] : seen_)
            if (how == format && sameIgnoringAsciiCase(seen, path)) return true;
        return false;
    }

    // Two rows may name the same file ("cstrike\*.cfg" and
    // "cstrike\config.cfg"); it is read once for each way of reading it.
    bool seenBefore(const std::string& path, FileFormat format) {
        if (wasSeen(path, format)) return true;
        seen_.push_back({path, format});
        return false;
    }

    // Reads the file; what it holds is judged later (judge), in the order
    // the files were read.
    void scanFile(const std::string& relative, const std::string& path, bool copy, FileFormat format,
                  const Origin& origin) {
        if (seenBefore(path, format)) return;
        if (format == FileFormat::Module) {
            // Its presence is the finding; a module may be megabytes and its
            // bytes say nothing a player can use.
            const std::string name = lastComponent(relative);
            if (isStockModule(name) || !platform_.fileExists(path)) return;
            if (hasSoundLibraryName(name) && isSoundLibraryModule(name, platform_.versionResource(path))) return;
            Hit hit;
            hit.kind = HijackKind::LoaderModule;
            hit.content = lastComponent(relative);
            pending_.push_back({kReady, findingOf(relative, path, copy, hit, origin)});
            return;
        }
        FileRead read = platform_.readFileWithReason(path, kFileLimit);
        switch (read.outcome) {
            case FileRead::Outcome::Missing: return;
            case FileRead::Outcome::TooLarge:
                pending_.push_back({kReady, uncheckedRow(relative, path, copy, halvorn::text::tooLargeToCheck,
                                                         FileResult::failure(halvorn::text::tooLargeReason))});
                return;
            case FileRead::Outcome::Failed:
                if (folderIsAFile(relative, path)) return;
                pending_.push_back({kReady, uncheckedRow(relative, path, copy, halvorn::text::cannotBeChecked, read.failure)});
                return;
            case FileRead::Outcome::Read: break;
        }
        if (format == FileFormat::Config) queueExecs(relative, read.content, origin);
        readings_.push_back({relative, path, copy, format, origin, std::move(read.content)});
        pending_.push_back({readings_.size() - 1, {}});
    }

    // Whether a folder on the way to the file is a file: the player's
    // stand-in (a "resource" file) keeps anything from being put there, and
    // holds nothing to read.
    bool folderIsAFile(const std::string& relative, std::string path) {
        for (std::size_t levels = std::count(relative.begin(), relative.end(), '\\'); levels > 0; --levels) {
            path = parentFolder(path);
            if (platform_.fileExists(path)) return true;
        }
        return false;
    }

    void judge(Reading& file) {
        bool cleanableFound = false;
        const bool utf8 = writtenInUtf8(file.content);
        for (Hit hit : findHits(file.format, file.content, &aliases_, file.origin.bufferBefore)) {
            const auto restored = restoresDefault(file.relative, file.format)
                                      ? restoreDefaultInstead(hit, file.content, defaults())
                                      : std::nullopt;
            scan_.findings.push_back(findingOf(file.relative, file.path, file.copy, hit, file.origin, utf8));
            cleanableFound = scan_.findings.back().cleanable || cleanableFound;
            if (restored) scan_.findings.back().explanation += text::restoredDefault + textOf(platform_, *restored);
        }
        // Copied: the run order (dropUndoneAtStart) reads the scripts again.
        if (cleanableFound) scan_.files.push_back({file.path, file.content});
    }

    // The script the game opens for an exec of `name`, as read.
    const Reading* scriptRead(std::string_view name) const {
        for (const std::string& relative : script::execCandidates(name))
            if (const Reading* found = readingOf(relative)) return found;
        return nullptr;
    }

    // The script read at `relative`: its VirtualStore copy, which the game
    // opens first, when there is one.
    const Reading* readingOf(std::string_view relative) const {
        const Reading* found = nullptr;
        for (const Reading& reading : readings_)
            if (reading.format == FileFormat::Config && sameIgnoringAsciiCase(reading.relative, relative) &&
                (!found || reading.copy))
                found = &reading;
        return found;
    }

    // What a command does to a finding's bind or alias that may be dead:
    // replaces it (Undone), may run it before that (MayRun: the finding
    // stays), or neither.
    enum class Fate { Stays, Undone, MayRun };

    // A bind goes when its key is bound again to what does not connect,
    // unbound, or every key unbound (Key_SetBinding, Key_Unbind_f,
    // Key_Unbindall_f), as inside one script. An alias goes when it is
    // defined again, with nothing or with what does not connect: Cmd_Alias_f
    // replaces the text of the alias of that name (compared exactly here: a
    // name in another case may be one more alias). Until then, a command that
    // may call an alias, or runs a script, may run it. A later definition or
    // bind that connects itself undoes nothing: cleaning it would bring the
    // earlier one back.
    Fate fateOf(const Finding& dead, const script::Reader& reader, const script::Command& c) const {
        if (dead.kind == HijackKind::BindConnect) {
            script::Command bind;  // the dead bind, as if made just before c
            bind.tokens = {{0, 0, "bind"}, {0, 0, dead.hit.key}, {0, 0, {}}};
            return reader.bindReplacedLater({bind, c}, 0) ? Fate::Undone : Fate::Stays;
        }
        if (c.tokens.empty()) return Fate::Stays;
        if (sameIgnoringAsciiCase(c.tokens[0].value, "exec")) return Fate::MayRun;
        if (sameIgnoringAsciiCase(c.tokens[0].value, "alias") && c.tokens.size() >= 2 &&
            c.tokens[1].value == dead.hit.key)
            return reader.connectOf(c) ? Fate::Stays : Fate::Undone;
        for (const std::string& name : reader.callsOf(c))
            if (aliases_.defines(name)) return Fate::MayRun;
        return Fate::Stays;
    }

    // What is still to run at start, the next at the back: stretches of the
    // scripts' commands standing in the command buffer, and below them the
    // lines an exec has yet to hand over one by one (`lines`).
    struct Stretch {
        const script::Reader* reader;
        const std::vector<script::Command>* commands;
        std::size_t from, to;
        bool lines;
    };
    using RunOrder = std::vector<Stretch>;
    // The scripts a finding's fate is followed through: real start-up
    // orders are a few execs deep; a planted cycle of execs ends here, and
    // the finding stays.
    static constexpr std::size_t kExecsFollowed = 64;

    // The fate of a finding's bind or alias in what runs from here on: each
    // command in turn, and a script run by exec in its place: undone only
    // where every reading of every script and every order the game may run
    // them in undoes it before anything may run it.
    Fate fateFrom(const Finding& dead, RunOrder order, std::size_t& budget) const {
        while (!order.empty()) {
            Stretch& next = order.back();
            if (next.from >= next.to) {
                order.pop_back();
                continue;
            }
            if (next.lines) {
                // exec puts the next parsed line alone into the buffer and runs it.
                std::size_t end = next.from;
                while (end + 1 < next.to && (*next.commands)[end].ends != script::End::LineBreak) ++end;
                Stretch line = next;
                line.to = end + 1;
                line.lines = false;
                next.from = end + 1;
                order.push_back(line);
                continue;
            }
            const script::Reader& reader = *next.reader;
            const script::Command& c = (*next.commands)[next.from++];
            if (c.tokens.size() == 2 && sameIgnoringAsciiCase(c.tokens[0].value, "exec")) {
                const std::string_view name = c.tokens[1].value;
                const Reading* script = scriptRead(name);
                if (!script) {
                    // A script there that could not be read may call the alias.
                    if (dead.kind == HijackKind::AliasConnect && existsUnread(name)) return Fate::MayRun;
                    continue;
                }
                Fate fate = fateInScript(dead, *script, 0, order, budget);
                // Where a build refuses the name, the exec runs nothing there.
                if (fate == Fate::Undone && !script::everyBuildOpens(name)) fate = fateFrom(dead, order, budget);
                return fate;
            }
            const Fate fate = fateOf(dead, reader, c);
            if (fate != Fate::Stays) return fate;
        }
        return Fate::Stays;
    }

    // The fate in a script the game runs, from its byte `from` on, then in
    // what stood to run after it (`after`): for every reading of it (both
    // tokenizers, both cuts). Read at once, its commands run before what the
    // buffer holds; read line by line (ReHLDS Cmd_Exec_f: Cbuf_Execute()
    // before each line), what the buffer holds runs first, then its lines.
    // `holdsTheBind`: the script that made the bind or alias; read line by
    // line, what the buffer held ran before, and only its later lines (and
    // what they run) come after.
    Fate fateInScript(const Finding& dead, const Reading& file, std::size_t from, const RunOrder& after,
                      std::size_t& budget, bool holdsTheBind = false) const {
        if (budget == 0) return Fate::Stays;
        --budget;
        const bool twoTokenizers = script::highBytesMatter(script::readPart(health::textOf(file.content)));
        Fate fate = Fate::Undone;
        for (const script::HighBytes tokenizer : {script::HighBytes::EndAWord, script::HighBytes::ContinueIt}) {
            if (tokenizer == script::HighBytes::ContinueIt && !twoTokenizers) break;
            // The client rebuild's cut reads otherwise only a script that
            // holds a command past the line buffer.
            const auto& cutOnce = readerOf(file, tokenizer, script::LongCommands::RestRuns).commands();
            const bool twoCuts = std::any_of(cutOnce.begin(), cutOnce.end(),
                                             [](const script::Command& c) { return c.ends == script::End::Overlong; });
            for (const script::LongCommands cut : {script::LongCommands::RestRuns, script::LongCommands::RestDropped}) {
                if (cut == script::LongCommands::RestDropped && !twoCuts) break;
                const script::Reader& reader = readerOf(file, tokenizer, cut);
                const auto& commands = reader.commands();
                const auto firstFrom = [&](const std::vector<script::Command>& list) {
                    const auto at = [&](const script::Command& c) { return c.begin >= from; };
                    return static_cast<std::size_t>(std::find_if(list.begin(), list.end(), at) - list.begin());
                };
                RunOrder usual = after;
                usual.push_back({&reader, &commands, firstFrom(commands), commands.size(), false});
                Fate here = fateFrom(dead, std::move(usual), budget);
                if (reader.readsLineByLine() && here != Fate::MayRun) {
                    // Below the buffer's stretches, above the lines of a
                    // script read so that runs it.
                    RunOrder byLine = after;
                    const auto below = std::find_if(byLine.rbegin(), byLine.rend(), [](const Stretch& s) {
                                           return s.lines;
                                       }).base() - byLine.begin();
                    if (holdsTheBind) byLine.erase(byLine.begin() + below, byLine.end());
                    const auto& lines = reader.lineCommands();
                    byLine.insert(byLine.begin() + below, {&reader, &lines, firstFrom(lines), lines.size(), true});
                    const Fate other = fateFrom(dead, std::move(byLine), budget);
                    if (other != Fate::Undone) here = other;
                }
                if (here == Fate::MayRun) return here;
                if (here == Fate::Stays) fate = Fate::Stays;
            }
        }
        return fate;
    }

    // A script's reader for one build's reading, made once a scan: the run
    // order goes through the same scripts for every finding.
    const script::Reader& readerOf(const Reading& file, script::HighBytes tokenizer, script::LongCommands cut) const {
        for (const CachedReader& cached : readers_)
            if (cached.file == &file && cached.tokenizer == tokenizer && cached.cut == cut) return *cached.reader;
        readers_.push_back({&file, tokenizer, cut,
                            std::make_unique<script::Reader>(health::textOf(file.content), &aliases_.of(tokenizer, cut),
                                                             file.origin.bufferBefore, true, tokenizer, cut)});
        return *readers_.back().reader;
    }

    // The game runs valve.rc at start, and from there, one after another
    // (ReHLDS Cmd_Exec_f: each script through the buffer before the next
    // command), the scripts it execs and those they exec: config.cfg among
    // them, which it writes beginning with "unbindall". A bind or an alias
    // made by a script run so, and that nothing else runs, is gone once the
    // game has started when a script run after it replaces it (Fate) and
    // nothing runs the alias in between. The order is the one valve.rc and
    // the scripts say as read, never a fixed list; where it is not known (no
    // valve.rc, a script on the way there that builds read otherwise, the
    // script run some other way too, a bind or an alias that is part of a
    // chain) the finding stays. A script read line by line runs after what
    // the buffer holds, so nothing of valve.rc's rest comes after its binds:
    // only its own later lines.
    void dropUndoneAtStart() {
        const Reading* rc = scriptRead("valve.rc");
        // Builds that read some alias otherwise may take a replacing bind or
        // alias for a connect where others do not: the order is followed
        // where every build reads the aliases alike.
        if (!rc || aliases_.joiningDiffers || aliases_.droppingDiffers) return;
        const auto isExec = [](const script::Command& c) {
            return c.tokens.size() == 2 && sameIgnoringAsciiCase(c.tokens[0].value, "exec");
        };
        const auto names = [](std::string_view name, const std::string& file) {
            const std::vector<std::string> places = script::execCandidates(name);
            return std::any_of(places.begin(), places.end(),
                               [&](const std::string& p) { return sameIgnoringAsciiCase(p, file); });
        };
        // A script on the way from valve.rc is read one way: where the
        // builds may read it otherwise (a high byte in a word, a command past
        // the line buffer, a file read line by line) its order is not known.
        const auto readAlike = [](const script::Reader& reader, const Reading& file) {
            const auto& run = reader.commands();
            return !script::highBytesMatter(reader.text()) &&
                   !script::readsLineByLine(file.content.size(), file.origin.bufferBefore) &&
                   std::none_of(run.begin(), run.end(),
                                [](const script::Command& c) { return c.ends == script::End::Overlong; });
        };
        const auto undone = [&](const Finding& f) {
            if ((f.kind != HijackKind::BindConnect && f.kind != HijackKind::AliasConnect) || !f.hit.parts.empty() ||
                f.ranBy.empty())
                return false;
            const auto own = std::find_if(readings_.begin(), readings_.end(), [&](const Reading& r) {
                return r.path == f.path && r.format == FileFormat::Config;
            });
            if (own == readings_.end()) return false;
            // The scripts that ran it, up to valve.rc: each run by one exec
            // of its caller's own, and by no other command anywhere (not in
            // a bind or an alias either).
            constexpr std::size_t kDeepest = 8;
            std::optional<script::Reader> callers[kDeepest];
            const Stretch none{nullptr, nullptr, 0, 0, false};
            RunOrder order(kDeepest, none);
            std::size_t depth = 0;
            for (const Reading* child = &*own; child != rc; ++depth) {
                const Reading* parent = depth < kDeepest ? readingOf(child->origin.ranBy) : nullptr;
                if (!parent) return false;
                const script::Reader& reader = callers[depth].emplace(health::textOf(parent->content), &aliases_.usual,
                                                                      parent->origin.bufferBefore, false);
                const auto& run = reader.commands();
                const auto execsIt = [&](const script::Command& c) {
                    const std::string_view own = reader.text().substr(c.begin, c.end - c.begin);
                    const std::vector<script::Reader::Exec> execs = script::Reader(own, nullptr, 0, false).execs();
                    return std::any_of(execs.begin(), execs.end(),
                                       [&](const script::Reader::Exec& e) { return names(e.name, child->relative); });
                };
                const auto at = std::find_if(run.begin(), run.end(), [&](const script::Command& c) {
                    return isExec(c) && names(c.tokens[1].value, child->relative);
                });
                if (!readAlike(reader, *parent) || at == run.end() ||
                    std::count_if(run.begin(), run.end(), execsIt) != 1 ||
                    std::count_if(execs_.begin(), execs_.end(), [&](const std::pair<std::string, Origin>& e) {
                        return names(e.first, child->relative);
                    }) != 1)
                    return false;
                const auto after = static_cast<std::size_t>(at - run.begin()) + 1;
                order[kDeepest - 1 - depth] = {&reader, &run, after, run.size(), false};
                child = parent;
            }
            order.erase(order.begin(), order.end() - static_cast<std::ptrdiff_t>(depth));
            std::size_t budget = kExecsFollowed;
            return fateInScript(f, *own, f.hit.end, order, budget, true) == Fate::Undone;
        };
        scan_.findings.erase(std::remove_if(scan_.findings.begin(), scan_.findings.end(), undone),
                             scan_.findings.end());
    }

    // Whether a script the game opens for an exec of `name` is there though
    // the scan could not read it.
    bool existsUnread(std::string_view name) const {
        for (const std::string& relative : script::execCandidates(name)) {
            const std::string path = folder_ + "\\" + relative;
            const auto twin = twinOf(path);
            if (platform_.fileExists(path) || (twin && platform_.fileExists(*twin))) return true;
        }
        return false;
    }

    // A bind in config.cfg that another script the game runs makes too is
    // the game's copy of it, written back at every exit: cleaning it alone
    // changes nothing, since the script binds the key again at the next
    // start. It is listed with a word on where it comes from.
    void markGamesCopies() {
        for (Finding& copy : scan_.findings) {
            // A chain that goes on in this same file (an alias written beside
            // the bind) is more than a copy: the game never writes an alias.
            if (copy.kind != HijackKind::BindConnect || !keepsPlayersBinds(copy.file)) continue;
            const std::string bound = boundKeyOf(copy);
            if (bound.empty() || chainGoesOnInItsFile(copy)) continue;
            for (const Finding& script : scan_.findings) {
                if (script.kind != HijackKind::BindConnect || keepsPlayersBinds(script.file) ||
                    boundKeyOf(script) != bound)
                    continue;
                copy.gamesCopy = true;
                copy.explanation += text::gamesCopyBefore + shownFile(script) + text::gamesCopyAfter;
                break;
            }
        }
    }

    // A place the scan could not look into: a row of its own, never ticked,
    // with the system's reason and what the player can do about it.
    static Finding uncheckedRow(const std::string& shown, const std::string& path, bool copy, const char* what,
                                const FileResult& why) {
        Finding finding;
        finding.kind = HijackKind::Unchecked;
        finding.file = shown;
        finding.virtualStoreCopy = copy;
        finding.path = path;
        finding.content = what;
        finding.explanation = why.reason;
        const std::string advice = adviceFor(why.code);
        if (!advice.empty()) finding.explanation += (finding.explanation.empty() ? "" : " ") + advice;
        finding.hit.kind = HijackKind::Unchecked;
        return finding;
    }

    static bool restoresDefault(const std::string& relative, FileFormat format) {
        return format == FileFormat::Config && keepsPlayersBinds(relative);
    }

    // The game's default key lists, read when the first config.cfg needs them.
    const DefaultBinds& defaults() {
        if (!defaults_) defaults_ = DefaultBinds::read(platform_, folder_);
        return *defaults_;
    }

    Finding findingOf(const std::string& relative, const std::string& path, bool copy, const Hit& hit,
                      const Origin& origin, bool utf8 = false) {
        Finding finding;
        finding.kind = hit.kind;
        finding.file = relative;
        finding.virtualStoreCopy = copy;
        finding.path = path;
        finding.line = hit.line;
        // A module's name is already text; everything else is the file's bytes.
        finding.content = hit.kind == HijackKind::LoaderModule ? hit.content : textOf(platform_, hit.content, utf8);
        finding.explanation =
            explanation(hit.kind, textOf(platform_, hit.target, utf8), textOf(platform_, hit.key, utf8), origin.when,
                        textOf(platform_, origin.trigger, origin.triggerInUtf8));
        if (!origin.ranBy.empty()) finding.explanation += "（由 " + origin.ranBy + " 执行）";
        if (origin.someBuildsRefuse) finding.explanation += text::runsOnlyWhereExecNameTaken;
        finding.ranBy = origin.ranBy;
        if (hit.kind == HijackKind::Unchecked) {
            finding.content = text::notFullyChecked;
            finding.explanation = text::notFullyCheckedWhy;
        }
        if (hit.twoReadings && hit.runsByLine && !hit.runsWhole) finding.explanation += text::runsOnlyByLine;
        if (hit.twoReadings && hit.runsWhole && !hit.runsByLine) finding.explanation += text::runsOnlyWhole;
        if (hit.twoTokenizers && !hit.runsWhereHighBytesJoin) finding.explanation += text::runsOnlyWhereHighBytesEnd;
        if (hit.twoTokenizers && !hit.runsWhereHighBytesEnd) finding.explanation += text::runsOnlyWhereHighBytesJoin;
        if (hit.twoCuts && !hit.runsWhereRestDropped) finding.explanation += text::runsOnlyWhereRestRuns;
        if (hit.twoCuts && !hit.runsWhereRestRuns) finding.explanation += text::runsOnlyWhereRestDropped;
        std::vector<int> otherLines;
        for (const Hit::Part& part : hit.parts)
            if (part.line != hit.line && std::find(otherLines.begin(), otherLines.end(), part.line) == otherLines.end())
                otherLines.push_back(part.line);
        if (!otherLines.empty()) {
            finding.explanation += text::sameHijackLead;
            for (std::size_t i = 0; i < otherLines.size(); ++i)
                finding.explanation += (i ? "、" : "") + std::to_string(otherLines[i]);
            finding.explanation += text::sameHijackTail;
        }
        finding.cleanable = cleanable(hit.kind) && hit.begin < hit.end;
        finding.tickedByDefault = finding.cleanable && tickedByDefault(hit.kind);
        finding.hit = hit;
        return finding;
    }

    Platform& platform_;
    const VirtualStoreRoots roots_;
    std::string folder_;
    Scan scan_;
    std::vector<std::pair<std::string, FileFormat>> seen_;
    std::optional<DefaultBinds> defaults_;
    struct Listing {
        std::string folder;
        std::vector<std::string> names;
        FileResult result;
        bool reported;
    };
    std::vector<Listing> listings_;
    std::vector<std::pair<std::string, Origin>> execs_;  // names to follow, in the order met
    std::vector<std::string> lookedFor_;  // where the game looks for them, up to the one it finds
    std::vector<Reading> readings_;
    // The rows to make, in the order met: a file's findings (`file`, an
    // index into readings_), or a row made already (a module's presence, a
    // place that could not be looked into).
    static constexpr std::size_t kReady = static_cast<std::size_t>(-1);
    struct Pending {
        std::size_t file;
        Finding row;
    };
    std::vector<Pending> pending_;
    script::AliasSets aliases_;  // every script's aliases, per build
    struct CachedReader {
        const Reading* file;
        script::HighBytes tokenizer;
        script::LongCommands cut;
        std::unique_ptr<script::Reader> reader;
    };
    mutable std::vector<CachedReader> readers_;  // readerOf
};

}  // namespace

Scan scanGameFolder(Platform& platform, const std::string& gameFolder) { return Scanner(platform, gameFolder).run(); }

std::string boundKeyOf(const Finding& finding) {
    if (finding.kind != HijackKind::BindConnect) return {};
    for (const script::Command& command : script::commandsOf(finding.hit.content)) {
        if (command.tokens.size() < 2) continue;
        std::string key(command.tokens[1].value);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key + '\n' + script::bodyOf(command);
    }
    return {};
}

bool chainGoesOnInItsFile(const Finding& finding) {
    for (const Hit::Part& part : finding.hit.parts)
        if (part.line != finding.hit.line) return true;
    return false;
}

std::vector<std::size_t> withGamesCopies(const Scan& scan, std::vector<std::size_t> ticked) {
    const std::size_t given = ticked.size();
    for (std::size_t c = 0; c < scan.findings.size(); ++c) {
        const Finding& copy = scan.findings[c];
        if (!copy.gamesCopy || std::find(ticked.begin(), ticked.end(), c) != ticked.end()) continue;
        for (std::size_t t = 0; t < given; ++t) {
            const std::size_t i = ticked[t];
            if (i < scan.findings.size() && !keepsPlayersBinds(scan.findings[i].file) &&
                boundKeyOf(scan.findings[i]) == boundKeyOf(copy)) {
                ticked.push_back(c);
                break;
            }
        }
    }
    return ticked;
}

}  // namespace halvorn::health
