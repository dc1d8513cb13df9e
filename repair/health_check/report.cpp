#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

const std::string kLine = "\r\n";
const std::string kBetween = " | ";

// One finding stays one line however its content was written.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    return line;
}

}  // namespace

std::string reportText(const Scan& scan) {
    if (scan.findings.empty()) return std::string(text::nothingFound) + kLine;
    std::string report = text::reportHeading + kLine;
    for (const Finding& finding : scan.findings) {
        report += finding.file;
        if (finding.virtualStoreCopy) report += text::virtualStoreMark;
        report += kBetween + (finding.line > 0 ? std::to_string(finding.line) : std::string("-"));
        report += kBetween + oneLine(finding.content) + kBetween + oneLine(finding.explanation) + kLine;
    }
    return report;
}

}  // namespace halvorn::health
