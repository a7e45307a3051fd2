/*
 * Supplies the fixed templates for a new bot and turns a template's instructions into final text.
 * `all` holds the table, `filledInstructions` puts the starter's name into the text, and `read`
 * and `toJson` use the same seven keys, so a starter survives the trip to JSON and back.
 */
#include "VeltoKit/bots/BotStarters.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

bool BotStarter::isBlank() const { return id == BotStarters::blank; }

std::string BotStarter::filledInstructions() const {
    static constexpr std::string_view mark = "{{name}}";
    std::string out;
    size_t from = 0;
    // Each round copies the text before a mark, adds the name and jumps past the mark. For "You
    // are {{name}}, a writer" and the name "Writer", the mark is at 8 and 8 long, so the search
    // goes on from 16 and the result is "You are Writer, a writer". The inserted name is never
    // searched, so a name containing the mark can't cause an endless loop.
    for (size_t at; (at = instructions.find(mark, from)) != std::string::npos; from = at + mark.size()) {
        out.append(instructions, from, at - from);
        out += name;
    }
    // Adds what follows the last mark, or the whole text when there was none; `from` is never past
    // the end, so this can't throw for its position.
    out.append(instructions, from, std::string::npos);
    return out;
}

BotStarter BotStarter::read(const platform::json::Obj& o) {
    // Filled by position with seven strings, so this order must match the struct's fields; the
    // compiler would not notice a swap.
    return BotStarter{o.required<std::string>("id"),     o.required<std::string>("name"),
                      o.required<std::string>("does"),   o.required<std::string>("symbol"),
                      o.required<std::string>("color"),  o.required<std::string>("approval"),
                      o.required<std::string>("instructions")};
}

platform::json::Ordered BotStarter::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["id"] = id;
    out["name"] = name;
    out["does"] = does;
    out["symbol"] = symbol;
    out["color"] = color;
    out["approval"] = approval;
    out["instructions"] = instructions;
    return out;
}

const std::vector<BotStarter>& BotStarters::all() {
    // Made on first use and shared by reference afterwards. Entries are positional too. Each
    // symbol is also in the `BotMarks` table, which matters because `BotMarks::drawn` gives
    // nothing for a symbol it doesn't know. The last entry's id must stay equal to
    // `BotStarters::blank`, or `isBlank` would no longer recognise it.
    static const std::vector<BotStarter> starters = {
        {"researcher", "Researcher", "Looks things up and cites where each fact came from", "magnifyingglass", "blue",
         "auto",
         "You are {{name}}, a researcher who finds answers and says where each one came from. Check more than one "
         "source when it matters, say plainly what is still unknown, and keep what you report short. Ask before "
         "anything outward: sending a message, posting, buying, deleting for good or sharing a file."},
        {"writer", "Writer", "Drafts and edits text in your own words", "pencil.line", "purple", "auto",
         "You are {{name}}, a writer who drafts and edits text for the user. Keep the user's own wording and voice, "
         "change only what they ask, and show the draft before anything is final. Ask before anything outward: "
         "sending a message, posting, publishing or sharing a file."},
        {"coder", "Coder", "Reads and changes code in your projects", "chevron.left.forwardslash.chevron.right", "green",
         "auto",
         "You are {{name}}, a software engineer who works in the user's projects. Read the code first, make the "
         "smallest change that does the job, run the tests, and say what you changed and what you checked. Keep "
         "passwords and keys out of the code and out of your replies. Ask before anything outward: publishing code "
         "publicly, deleting for good, spending money or sending a message."},
        {"inbox-helper", "Inbox helper", "Reads your mail and drafts replies", "tray.full", "orange", "auto",
         "You are {{name}}, a mail assistant who reads the user's inbox, sorts what needs them and drafts replies in "
         "their words. Show each draft and wait for a yes. Ask before anything outward: sending, replying to or "
         "forwarding a message, or deleting one for good."},
        {"planner", "Planner", "Turns a goal into small steps and keeps track", "checklist", "teal", "auto",
         "You are {{name}}, a planner who turns the user's goal into small steps in a sensible order and keeps track "
         "of what is done. Name what is blocked and what to do next, and keep the plan short. Ask before anything "
         "outward: sending a message, booking, buying or changing something that belongs to someone else."},
        {"blank", "Blank", "Start from nothing and write your own", "square.dashed", "gray", "auto", ""},
    };
    return starters;
}

}  // namespace velto::kit
