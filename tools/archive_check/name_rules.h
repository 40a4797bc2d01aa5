#pragma once
// What Windows would store under another name, and every clash between two names, member
// by member, so that the team sees each at once (the walk stops at the first): the build's
// own rules for member names, on top of the walk's (payload/extract/member_names.h), which
// have already passed, and with the walk's key for two names Windows takes for one.
#include <map>
#include <string>
#include <string_view>

#include "platform/text.h"

// Why a name without the UTF-8 flag is refused when its bytes are UTF-8 (as some tools
// write them), whether or not they also read as GBK; "" when they are not UTF-8.
[[nodiscard]] std::string UnflaggedUtf8Problem(std::string_view bytes);

class NameRules {
public:
    // Why this member cannot go to players as it is named, or "" when it can. `name` is
    // the decoded name with "/" between levels, `bytes` the stored bytes, `shown` the
    // name as the report shows it. Names are remembered, so that a second spelling of
    // one Windows name is caught.
    [[nodiscard]] std::string Problem(std::string_view bytes, bool utf8, const Text& name, bool directory,
                                      const std::string& shown);

private:
    struct Seen {
        Text spelling;
        bool folder;
        std::string shown;
    };
    [[nodiscard]] std::string Clash(const Text& path, bool folder, const std::string& shown);
    std::map<Text, Seen> seen_;  // by the key under which Windows takes two names for one
};
