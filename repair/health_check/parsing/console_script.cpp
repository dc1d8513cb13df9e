#include "repair/health_check/parsing/console_script.h"

#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health::script {
namespace {

// The game skips every control byte and space between words.
bool isSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

Command trimmed(std::string_view text, std::size_t begin, std::size_t end) {
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return {begin, end};
}

std::string_view trimmed(std::string_view text) {
    const Command c = trimmed(text, 0, text.size());
    return text.substr(c.begin, c.end - c.begin);
}

std::size_t afterByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

}  // namespace

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = afterByteOrderMark(text);
    while (pos < text.size()) {
        Line line;
        line.number = static_cast<int>(lines.size()) + 1;
        line.begin = pos;
        line.comment = std::string_view::npos;
        bool quoted = false;
        std::size_t commandStart = pos;
        std::size_t i = pos;
        for (; i < text.size() && text[i] != '\n'; ++i) {
            const char c = text[i];
            if (line.comment != std::string_view::npos) continue;
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                line.comment = i;
            } else if (!quoted && c == ';') {
                const Command command = trimmed(text, commandStart, i);
                if (command.begin < command.end) line.commands.push_back(command);
                commandStart = i + 1;
            }
        }
        line.next = i < text.size() ? i + 1 : i;
        line.contentEnd = i < text.size() && i > pos && text[i - 1] == '\r' ? i - 1 : i;
        if (line.comment == std::string_view::npos || line.comment > line.contentEnd) line.comment = line.contentEnd;
        const Command last = trimmed(text, commandStart, line.comment);
        if (last.begin < last.end) line.commands.push_back(last);
        lines.push_back(std::move(line));
        pos = i + 1;
    }
    return lines;
}

Words wordsOf(std::string_view command) {
    command = trimmed(command);
    std::size_t nameEnd = 0, restBegin = 0;
    Words words;
    if (!command.empty() && command[0] == '"') {
        const std::size_t close = command.find('"', 1);
        nameEnd = close == std::string_view::npos ? command.size() : close;
        words.name = command.substr(1, nameEnd - 1);
        restBegin = close == std::string_view::npos ? command.size() : close + 1;
    } else {
        while (nameEnd < command.size() && !isSpace(command[nameEnd])) ++nameEnd;
        words.name = command.substr(0, nameEnd);
        restBegin = nameEnd;
    }
    words.rest = trimmed(command.substr(restBegin));
    return words;
}

std::string_view unquoted(std::string_view argument) {
    argument = trimmed(argument);
    if (argument.empty() || argument[0] != '"') return argument;
    const std::size_t close = argument.find('"', 1);
    if (close == std::string_view::npos) return argument.substr(1);
    // "a" "b" is two arguments, not one quoted text: the game joins them.
    if (close + 1 != argument.size()) return argument;
    return argument.substr(1, close - 1);
}

std::optional<std::string_view> connectOf(std::string_view command) {
    const Words words = wordsOf(command);
    if (sameIgnoringAsciiCase(words.name, "retry")) return std::string_view{};
    if (sameIgnoringAsciiCase(words.name, "connect")) {
        const std::string_view address = trimmed(unquoted(words.rest));
        if (!address.empty()) return address;
    }
    return std::nullopt;
}

std::optional<std::string_view> connectIn(std::string_view script) {
    std::optional<std::string_view> found;
    for (const Line& line : linesOf(script)) {
        for (const Command& command : line.commands) {
            const auto target = connectOf(script.substr(command.begin, command.end - command.begin));
            if (!target) continue;
            if (!target->empty()) return target;
            found = target;
        }
    }
    return found;
}

}  // namespace halvorn::health::script
