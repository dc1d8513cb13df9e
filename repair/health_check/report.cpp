/*
 * Turns a scan into plain report text. It writes a heading, or a nothing-found line when there are
 * no findings, then one CRLF-ended row per finding. Each row holds the file, the line, the content
 * and the explanation, joined by " | ".
 */
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

constexpr const char* kLine = "\r\n";
constexpr const char* kBetween = " | ";

}  // namespace

std::string shownFile(const Finding& finding) {
    // A VirtualStore copy is told apart from the file itself by a mark added to the name.
    return finding.virtualStoreCopy ? finding.file + text::virtualStoreMark : finding.file;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string reportText(const Scan& scan) {
    std::string report = scan.findings.empty() ? text::nothingFound : text::reportHeading;
    report += kLine;
    for (const Finding& finding : scan.findings) {
        report += shownFile(finding);
        report += kBetween;
        // A line of zero or less is shown as "-".
        report += finding.line > 0 ? std::to_string(finding.line) : std::string("-");
        report += kBetween;
        report += oneLine(finding.content);
        report += kBetween;
        report += oneLine(finding.explanation);
        report += kLine;
    }
    return report;
}

}  // namespace halvorn::health
