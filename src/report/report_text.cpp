#include "report/report_text.h"

#include "run/methods.h"

namespace korvanel {
namespace {

// Capitals of the ASCII letters only, whatever the locale: the captions are plain ASCII.
std::string asciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The value with each of its line breaks (LF, CR or CR LF) made the report's line end.
std::string withReportLineEnds(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' || value[i] == '\n') {
            text += kReportLineEnd;
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

std::string stageReportText(int stage) {
    switch (stage) {
        case 1: return "1 (red)";
        case 2: return "2 (yellow)";
        case 3: return "3 (green)";
        default: return "none";
    }
}

}  // namespace

std::string detailsReportBlock(const RunDetails& details) {
    if (!hasAnyDetail(details)) return "";
    const std::string crlf = kReportLineEnd;
    std::string block = kReportDetailsHeading + crlf;
    for (const DetailField& field : kDetailFields) {
        const std::string& value = details.*field.member;
        if (!value.empty())
            block += std::string(field.label) + ": " + withReportLineEnds(value) + crlf;
    }
    return block + crlf;
}

std::string resultReportBlock(const ReportResult& result) {
    const std::string crlf = kReportLineEnd;
    std::string block = kReportResultHeading + crlf;
    block +=
        result.mtEstimate.value_or("MT Estimate: none yet (shown from the 4th answer on)") + crlf;
    if (result.confidence) block += *result.confidence + crlf;
    block += "Answers: " + std::to_string(result.answers) + crlf;
    block += "Stage reached: " + stageReportText(result.stage) + crlf;
    for (const ReportGuideRow& row : result.guides) {
        block += "Guide " + std::to_string(row.percent) + "%: " + row.value + " (set " +
                 row.wholeOutput + "), " + row.interval + crlf;
    }
    return block + crlf;
}

std::string continuedReportLine(int step) {
    if (step <= 0) return "Continued after an interruption before the first answer";
    return "Continued after an interruption at step " + std::to_string(step);
}

std::string methodReportLine(int method) {
    // The method lines are the methods' captions from the one methods table, in capitals.
    const std::string caption = methodCaption(method);
    if (caption.empty()) return "";
    return "Estimation Method: " + asciiUpper(caption);
}

std::string runReport(const ReportInputs& inputs) {
    const std::string crlf = kReportLineEnd;
    std::string myoutput;
    myoutput += kReportSeparator + crlf + crlf;
    myoutput += kReportTitle + crlf;
    myoutput += kReportCredits + crlf;
    myoutput += kReportSeparator + crlf + crlf;
    myoutput += inputs.mydate + crlf;
    myoutput += inputs.mytime + crlf + crlf;
    myoutput += kReportStrategyHeading + crlf;
    if (const std::string line = methodReportLine(inputs.method); !line.empty()) {
        myoutput += line + crlf + crlf;
    }
    if (inputs.continuedAfterStep) {
        myoutput += continuedReportLine(*inputs.continuedAfterStep) + crlf + crlf;
    }
    // Without details the report is the plain record: no result block, no column names.
    const bool withDetails = hasAnyDetail(inputs.details);
    myoutput += detailsReportBlock(inputs.details);
    if (withDetails) myoutput += resultReportBlock(inputs.result);
    myoutput += kReportHistoryHeading + crlf;
    myoutput += inputs.editField5 + crlf;
    if (withDetails) myoutput += kReportHistoryColumns + crlf;
    myoutput += inputs.editField2 + crlf;
    return myoutput;
}

}  // namespace korvanel
