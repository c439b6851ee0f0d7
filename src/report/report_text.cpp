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

}  // namespace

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
    myoutput += kReportHistoryHeading + crlf;
    myoutput += inputs.editField5 + crlf;
    myoutput += inputs.editField2 + crlf;
    return myoutput;
}

}  // namespace korvanel
