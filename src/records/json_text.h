#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvanel {

// A JSON value to be written, its object members in the order they were added (so that files
// written from it read the same every time).
class Json {
public:
    static Json string(std::string text);
    // Written as numberText writes it: the shortest text that reads back as the same double.
    static Json number(double value);
    static Json boolean(bool value);
    static Json array(std::vector<Json> items = {});
    static Json object();

    // An object's member; returns the object, for chains.
    Json& add(std::string key, Json value);

    // The value as text: two blanks of indent per level, one member or item a line, UTF-8 as
    // it is, ending with a line feed.
    std::string text() const;

private:
    enum class Kind { string, number, array, object };
    void write(std::string& out, int depth) const;

    Kind kind_ = Kind::object;
    std::string scalar_;  // a string's text or a number's written form
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace korvanel
