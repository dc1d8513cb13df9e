#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

constexpr const char* kLine = "\r\n";
constexpr const char* kBetween = " | ";

// One finding stays one line however its content was written.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    return line;
}

}  // namespace

std::string reportText(const Scan& scan) {
    std::string report = scan.findings.empty() ? text::nothingFound : text::reportHeading;
    report += kLine;
    for (const Finding& finding : scan.findings) {
        report += finding.file;
        if (finding.virtualStoreCopy) report += text::virtualStoreMark;
        report += kBetween;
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
