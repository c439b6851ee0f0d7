/*
 * Builds a JSON value in memory and writes it out as indented text. The factory functions set the
 * kind and fill one store: scalar_ for strings and numbers, items_ for arrays, or members_ for
 * objects. add appends members in call order. text starts a recursive write at depth 0.
 */
#include "records/json_text.h"

#include "format/number_text.h"

namespace korvanel {
namespace {

void writeString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char kHex[] = "0123456789abcdef";
                    const auto code = static_cast<unsigned char>(c);
                    out += "\\u00";
                    out += kHex[code >> 4];
                    out += kHex[code & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Starts a line indented two blanks per level: depth 2 writes a line feed and four blanks.
void newLine(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

Json Json::string(std::string text) {
    Json value;
    value.kind_ = Kind::string;
    value.scalar_ = std::move(text);
    return value;
}

Json Json::number(double number) {
    Json value;
    value.kind_ = Kind::number;
    value.scalar_ = numberText(number);
    return value;
}

// Written as it stands, as a number is.
Json Json::boolean(bool truth) {
    Json value;
    value.kind_ = Kind::number;
    value.scalar_ = truth ? "true" : "false";
    return value;
}

Json Json::array(std::vector<Json> items) {
    Json value;
    value.kind_ = Kind::array;
    value.items_ = std::move(items);
    return value;
}

// A default Json already has Kind::object and no members, so it is an empty object.
Json Json::object() {
    return Json();
}

Json& Json::add(std::string key, Json value) {
    members_.emplace_back(std::move(key), std::move(value));
    return *this;
}

std::string Json::text() const {
    std::string out;
    write(out, 0);
    return out + "\n";
}

// Each item or member goes on its own line one level deeper, with the comma written before the
// line break. The closer returns to this level only when something was written. An empty array is
// written [], and an array of 1 and 2 at depth 0 becomes [, then "  1,", then "  2", then ], each
// on its own line.
void Json::write(std::string& out, int depth) const {
    switch (kind_) {
        case Kind::string: writeString(out, scalar_); return;
        case Kind::number: out += scalar_; return;
        case Kind::array:
            out += '[';
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (i > 0) out += ',';
                newLine(out, depth + 1);
                items_[i].write(out, depth + 1);
            }
            if (!items_.empty()) newLine(out, depth);
            out += ']';
            return;
        case Kind::object:
            out += '{';
            for (std::size_t i = 0; i < members_.size(); ++i) {
                if (i > 0) out += ',';
                newLine(out, depth + 1);
                writeString(out, members_[i].first);
                out += ": ";
                members_[i].second.write(out, depth + 1);
            }
            if (!members_.empty()) newLine(out, depth);
            out += '}';
            return;
    }
}

}  // namespace korvanel
