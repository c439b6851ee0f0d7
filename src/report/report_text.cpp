/*
 * Builds the text of a run's report from ReportInputs, with every line ended by kReportLineEnd.
 * runReport writes the title, date, method and continuation lines. With no detail given, only the
 * plain history follows. Otherwise it writes the details, record, result, the history with the
 * output set at each step, and the signature lines. Each block builder ends its block with an
 * empty line.
 */
#include "report/report_text.h"

#include "engine/methods.h"
#include "format/number_text.h"

namespace korvanel {
namespace {

// Capitals of the ASCII letters only, whatever the locale: the captions are plain ASCII.
std::string asciiUpper(std::string text) {
    for (char& c : text) {
        // Changes only a to z, byte by byte; other bytes, UTF-8 included, stay as they are.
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
            // CR LF counts as one break: "a\r\nb" gives one report line end, while "a\n\rb" gives
            // two.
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
        // Any stage outside 1 to 3, 0 included, reads "none".
        default: return "none";
    }
}

// The history with the whole output set at each step after each line: the lines are newest
// first, each ended by a lone CR, so line i is step N - i of `setOutputs`' N steps.
std::string historyWithSetOutputs(const std::string& history, const std::vector<int>& setOutputs) {
    std::string text;
    std::size_t from = 0;
    std::size_t line = 0;
    while (from < history.size()) {
        const std::size_t end = history.find('\r', from);
        const std::size_t stop = end == std::string::npos ? history.size() : end;
        text.append(history, from, stop - from);
        // Line i takes setOutputs[N - 1 - i]. With outputs {40, 42, 45} and three lines, the first
        // (newest) line gets 45 and the last gets 40. Lines beyond the outputs given are copied
        // bare.
        if (line < setOutputs.size()) {
            text += "  " + std::to_string(setOutputs[setOutputs.size() - 1 - line]);
        }
        // A CR is copied only when one was found; a history ending in CR ends the loop with
        // nothing after it.
        if (end == std::string::npos) break;
        text += '\r';
        from = end + 1;
        ++line;
    }
    return text;
}

std::string responseWords(int response) {
    // Any response other than 1 reads "no MEP".
    return response == 1 ? "MEP" : "no MEP";
}

}  // namespace

std::string recordReportBlock(const ReportRecord& record) {
    const std::string crlf = kReportLineEnd;
    std::string block = kReportRecordHeading + crlf;
    block += "Program: " + record.program + crlf;
    block += "Journal: " +
             (record.journalFileName.empty() ? std::string("none") : record.journalFileName) + crlf;
    block +=
        "Started: " + (record.started.empty() ? std::string("not yet") : record.started) + crlf;
    block += "Ended (last answer): " +
             (record.lastAnswer.empty() ? std::string("no answer yet") : record.lastAnswer) + crlf;
    // The continuation line appears only when the record gives a time for it.
    if (!record.continuedAt.empty()) {
        block += "Continued after step " + std::to_string(record.continuedAfterStep) + ": " +
                 record.continuedAt + crlf;
    }
    // The "none" line appears only without take-backs; otherwise there is one line per take-back,
    // in the record's order.
    if (record.takeBacks.empty()) block += "Answers taken back: none" + crlf;
    for (const ReportTakeBack& taken : record.takeBacks) {
        block += "Taken back: step " + std::to_string(taken.step) + ", " +
                 responseWords(taken.response) + " at " + numberText(taken.output) + " " +
                 kReportUnit + crlf;
    }
    return block + crlf;
}

std::string signatureReportBlock() {
    const std::string crlf = kReportLineEnd;
    const std::string line = "______________________________";
    return crlf + "Operator's name: " + line + crlf + "Signature:       " + line + crlf +
           "Date:            " + line + crlf;
}

std::string detailsReportBlock(const RunDetails& details) {
    // Returns an empty string when no detail is given, so runReport can append the block either
    // way.
    if (!hasAnyDetail(details)) return "";
    const std::string crlf = kReportLineEnd;
    std::string block = kReportDetailsHeading + crlf;
    for (const DetailField& field : kDetailFields) {
        const std::string& value = details.*field.member;
        // Empty details are left out. Line breaks inside a value become report line ends, so a
        // multi-line note keeps the report's line format.
        if (!value.empty())
            block += std::string(field.label) + ": " + withReportLineEnds(value) + crlf;
    }
    return block + crlf;
}

std::string resultReportBlock(const ReportResult& result, const ReportRecord& record) {
    const std::string crlf = kReportLineEnd;
    const std::string unit = std::string(" ") + kReportUnit;
    std::string block = kReportResultHeading + crlf;
    block += kReportUnitLine + crlf;
    block += result.mtEstimate ? *result.mtEstimate + unit
                               : "MT Estimate: none yet (shown from the 4th answer on)";
    block += crlf;
    if (result.confidence) block += *result.confidence + unit + crlf;
    // Without record.accuracy, the kReportNoCoverage line stands in place of the interval
    // sentence.
    if (record.accuracy) {
        block += intervalSentence(*record.accuracy, record.rawErrorPercent) + crlf;
    } else {
        block += kReportNoCoverage + crlf;
    }
    block += "Answers: " + std::to_string(result.answers) + crlf;
    block += "Stage reached: " + stageReportText(result.stage) + crlf;
    for (const ReportGuideRow& row : result.guides) {
        block += "Guide " + std::to_string(row.percent) + "%: " + row.value + " (set " +
                 row.wholeOutput + "), " + row.interval + crlf;
    }
    return block + crlf;
}

std::string continuedReportLine(int step) {
    // A step of 0 or below means the run was interrupted before its first answer.
    if (step <= 0) return "Continued after an interruption before the first answer";
    return "Continued after an interruption at step " + std::to_string(step);
}

std::string methodReportLine(int method) {
    // The method lines are the methods' captions from the one methods table, in capitals.
    const std::string caption = methodCaption(method);
    // An unknown method gives an empty caption and no line, so runReport also leaves out the blank
    // line that would follow it.
    if (caption.empty()) return "";
    return "Estimation Method: " + asciiUpper(caption);
}

std::string runReport(const ReportInputs& inputs) {
    const std::string crlf = kReportLineEnd;
    std::string report;
    report += kReportSeparator + crlf + crlf;
    report += kReportTitle + crlf;
    report += kReportCredits + crlf;
    report += kReportSeparator + crlf + crlf;
    report += inputs.mydate + crlf;
    report += inputs.mytime + crlf + crlf;
    report += kReportStrategyHeading + crlf;
    if (const std::string line = methodReportLine(inputs.method); !line.empty()) {
        report += line + crlf + crlf;
    }
    // Step 0 is still a value here and gives the "before the first answer" line.
    if (inputs.continuedAfterStep) {
        report += continuedReportLine(*inputs.continuedAfterStep) + crlf + crlf;
    }
    // Without details the report is the plain record: no result block, no column names.
    const bool withDetails = hasAnyDetail(inputs.details);
    report += detailsReportBlock(inputs.details);
    // A plain report ends after the history, with no record, result, column names or signature
    // lines.
    if (!withDetails) {
        report += kReportHistoryHeading + crlf;
        report += inputs.historyHeading + crlf;
        report += inputs.history + crlf;
        return report;
    }
    // A report that can be signed: the run's record, its result, the history with the output
    // set at each step, and the lines for the signature.
    report += recordReportBlock(inputs.record);
    report += resultReportBlock(inputs.result, inputs.record);
    report += kReportHistoryHeading + crlf;
    report += inputs.historyHeading + crlf;
    report += kReportHistoryColumnsWithSet + crlf;
    // The history lines are paired with record.setOutputs newest first, as historyWithSetOutputs
    // maps them.
    report += historyWithSetOutputs(inputs.history, inputs.record.setOutputs) + crlf;
    report += signatureReportBlock();
    return report;
}

}  // namespace korvanel
