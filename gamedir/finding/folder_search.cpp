#include "gamedir/finding/folder_search.h"

#include <iterator>

#include "gamedir/game_directory.h"
#include "platform/folder_paths.h"

namespace halvorn::finding {
namespace {

// The programs that run the game: the game's own and the engine's. No
// function static: the search runs on a thread of its own.
constexpr const char* kGamePrograms[] = {kGameExe, "hl.exe"};

bool isGameProgram(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const char* program : kGamePrograms)
        if (sameIgnoringAsciiCase(name, program)) return true;
    return false;
}

// The folder of a program or shortcut target; a drive's root keeps its
// backslash, as the picker gives it.
std::string folderOf(const std::string& path) {
    const std::string parent = parentFolder(path);
    return !parent.empty() && parent.back() == ':' ? parent + "\\" : parent;
}

std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Start menu folders hold the game's shortcuts in a folder of its own,
// under Programs.
constexpr int kShortcutDepth = 2;

class Search {
public:
    explicit Search(FolderSearchSystem& system) : system_(system), places_(system.places()) {}

    std::vector<std::string> run() {
        lookAtRunningGames();
        endPlace();
        lookAtShortcuts();
        endPlace();
        for (const std::string& folder : places_.personalFolders) lookBelow(folder, 2);
        endPlace();
        lookAtDrives();
        endPlace();
        return found_;
    }

private:
    bool timeUp() { return system_.elapsedMs() >= kSearchBudgetMs; }

    bool inTemporaryFolder(const std::string& folder) const {
        return !places_.temporaryFolder.empty() && isWithinFolder(folder, places_.temporaryFolder);
    }

    bool known(const std::string& folder) const {
        for (const auto* list : {&found_, &place_})
            for (const std::string& f : *list)
                if (sameIgnoringAsciiCase(f, folder)) return true;
        return false;
    }

    void consider(const std::string& folder) {
        if (folder.empty() || timeUp() || inTemporaryFolder(folder) || known(folder)) return;
        if (!system_.pathExists(gameExeOf(folder))) return;
        // sc.ini holds the path in the ANSI code page; a folder it cannot
        // hold could be offered but never remembered.
        if (!system_.storable(folder)) return;
        place_.push_back(folder);
    }

    // The folders of one place in the order met, those with the Chinese
    // layout first: the game this program is for.
    void endPlace() {
        std::vector<std::string> others;
        for (std::string& folder : place_) {
            if (system_.pathExists(joined(folder, "cstrike_schinese")))
                found_.push_back(std::move(folder));
            else
                others.push_back(std::move(folder));
        }
        for (std::string& folder : others) found_.push_back(std::move(folder));
        place_.clear();
    }

    void lookAtRunningGames() {
        const std::vector<std::string> names(std::begin(kGamePrograms), std::end(kGamePrograms));
        for (const std::string& program : system_.runningPrograms(names)) consider(folderOf(program));
    }

    void lookAtShortcuts() {
        for (const std::string& folder : places_.shortcutFolders) {
            if (timeUp()) return;
            for (const Shortcut& shortcut : system_.shortcutsIn(folder, kShortcutDepth)) {
                // A launcher (a server browser, a menu) says where the game
                // is by the folder it starts in.
                if (isGameProgram(shortcut.target))
                    consider(folderOf(shortcut.target));
                else
                    consider(shortcut.workingFolder);
            }
        }
    }

    // The folders below `folder`, `levels` deep, each level's in name order
    // before the next level's: an archive unpacks into a folder of its own.
    void lookBelow(const std::string& folder, int levels) {
        if (folder.empty() || inTemporaryFolder(folder)) return;
        std::vector<std::string> level{folder};
        for (int depth = 1; depth <= levels && !level.empty(); ++depth) {
            // The last level's folders are only looked at, never kept: a
            // drive's second level can run to thousands.
            const bool last = depth == levels;
            std::vector<std::string> next;
            for (const std::string& parent : level) {
                if (timeUp()) return;
                for (const std::string& name : system_.listFolders(parent)) {
                    const std::string child = joined(parent, name);
                    if (inTemporaryFolder(child)) continue;
                    consider(child);
                    if (!last) next.push_back(child);
                }
            }
            level = std::move(next);
        }
    }

    void lookAtDrives() {
        for (const Drive& drive : system_.drives()) {
            // A network share may hang and a disc holds no installed game.
            if (drive.kind != Drive::Kind::Fixed && drive.kind != Drive::Kind::Removable) continue;
            lookBelow(drive.root, 2);
        }
    }

    FolderSearchSystem& system_;
    const SearchPlaces places_;
    std::vector<std::string> found_;
    std::vector<std::string> place_;
};

}  // namespace

std::vector<std::string> findGameFolders(FolderSearchSystem& system) {
    return Search(system).run();
}

}  // namespace halvorn::finding
