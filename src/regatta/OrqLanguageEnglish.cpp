// The built-in English table "English": every slot, 0 to 21 the rule texts
// (heading, then the rule in plain words).
#include "regatta/OrqLanguage.h"

namespace
{
const char* const s_Texts[COrqLanguage::SlotCount] = {
    /*   0 */ "Rule 10: On opposite tacks, a boat on port tack shall keep clear of a boat on starboard tack, "
              "changing course early enough that no avoiding action is needed.",
    /*   1 */
    "Rule 11: On the same tack and overlapped, the windward boat shall keep clear of the leeward boat, which "
    "may sail her proper course without hindrance.",
    /*   2 */
    "Rule 12: On the same tack and not overlapped, a boat clear astern shall keep clear of the boat clear "
    "ahead and must not run into her stern.",
    /*   3 */
    "Rule 13: After a boat passes head to wind she shall keep clear of other boats until she is on a "
    "close-hauled course, whichever tack she is turning onto.",
    /*   4 */
    "Rule 14: Every boat shall avoid contact with another boat when reasonably possible, even when she has "
    "right of way, room or mark-room; contact causing damage or injury is penalised.",
    /*   5 */
    "Rule 15: A boat that acquires right of way shall at first give the other boat room to keep clear, "
    "unless the other boat gained the right of way through her own actions.",
    /*   6 */
    "Rule 16.1: When a right-of-way boat changes course, she shall give the other boat room to keep clear, "
    "so that a boat keeping clear is not caught by a sudden turn.",
    /*   7 */
    "Rule 16.2: After the starting signal, when boats are on opposite tacks and the port-tack boat is "
    "keeping clear by passing astern, the starboard-tack boat shall not change course so as to require her "
    "to change course immediately to keep clear.",
    /*   8 */
    "Rule 17.1: A boat that establishes a leeward overlap from clear astern within two of her hull lengths "
    "of a windward boat on the same tack shall not sail above her proper course while the overlap lasts.",
    /*   9 */
    "Rule 17.2: Except on a beat to windward, while a boat is less than two hull lengths from a leeward boat "
    "or a boat clear astern steering a course to leeward of her, she shall not sail below her proper course "
    "unless she gybes.",
    /*  10 */
    "Rule 18.2.a: When boats are overlapped as the first of them reaches the two-length zone of a mark, the "
    "outside boat shall give each inside boat room to round or pass the mark.",
    /*  11 */
    "Rule 18.2.b: When a boat is clear ahead as she reaches the two-length zone, a boat clear astern shall "
    "keep clear of her and give her room at the mark, even if an overlap is made later.",
    /*  12 */
    "Rule 18.2.c: A boat owed room that passes head to wind, or leaves the zone, is no longer owed that "
    "room; an overlap made after the leading boat entered the zone does not give room.",
    /*  13 */
    "Rule 18.3.a: When two boats on opposite tacks meet at a mark to be left to starboard, and one of them "
    "changes tack inside the two-length zone, rule 18.2 no longer applies between them. The boat that tacked "
    "shall not cause the other boat to sail above close-hauled to avoid her.",
    /*  14 */
    "Rule 18.3.b: When two boats on opposite tacks meet at a mark to be left to starboard, and one of them "
    "changes tack inside the two-length zone, rule 18.2 no longer applies between them. If the other boat "
    "becomes overlapped inside her, the boat that tacked shall give her room to pass the mark.",
    /*  15 */
    "Rule 18.4: When an inside overlapped right-of-way boat must gybe at a mark to sail her proper course, "
    "until she gybes she shall sail no farther from the mark than needed to sail that course.",
    /*  16 */ "Rule 19:",
    /*  17 */
    "Rule 20: A boat approaching an obstruction close-hauled may hail for room to tack and avoid a boat on "
    "the same tack; the hailed boat shall either tack at once or reply \"You tack\" and give room.",
    /*  18 */
    "Rule 44.1: A boat that may have broken a rule of Part 2 while racing may take a penalty at once by "
    "sailing well clear of other boats and promptly making one or two full turns, as the sailing "
    "instructions require.",
    /*  19 */
    "Rule 31.1: While racing, a boat shall not touch a starting mark before starting, a mark that begins, "
    "bounds or ends the leg she is sailing, or a finishing mark after finishing.",
    /*  20 */
    "Rule 29.1: When at her starting signal any part of a boat's hull, crew or equipment is on the course "
    "side of the starting line, the race committee signals an individual recall and she shall return to "
    "start.",
    /*  21 */
    "Rule 30.1: When flag I has been displayed and any part of a boat is on the course side of the line or "
    "its extensions in the last minute before her start, she shall sail back around either end of the line "
    "before starting.",
    /*  22 */ "Flag I: Rule 30.1 is in effect",
    /*  23 */ "Flag P: Preparatory signal",
    /*  24 */ "Flag X: Individual Recall",
    /*  25 */ "Class flag",
    /*  26 */ "Take a penalty turn",
    /*  27 */ "You have one minute left to take your penalty turn",
    /*  28 */ "You have %d seconds left to take your penalty turn",
    /*  29 */ "Player %s is arrived",
    /*  30 */
    "Individual recall: you shall sail completely to the pre-start side of the line before starting",
    /*  31 */
    "Individual recall: you shall sail to the pre-start side of the line around either end before starting.",
    /*  32 */ "Rule C7.2.e :One penalty for each boat has been removed",
    /*  33 */ "Penalty 360 - rule ",
    /*  34 */ "Collision",
    /*  35 */ "Player %s has a penalty",
    /*  36 */ "True Wind Angle",
    /*  37 */ "Apparent Wind Angle",
    /*  38 */ "Stream Direction",
    /*  39 */ "Apparent Wind Speed",
    /*  40 */ "Apparent Wind Angle",
    /*  41 */ "Stream Speed",
    /*  42 */ "Stream Direction",
    /*  43 */ "Zoom In",
    /*  44 */ "Zoom Out",
    /*  45 */ "Show / Hide Boats",
    /*  46 */ "Show / Hide Buoys",
    /*  47 */ "Show / Hide Laylines",
    /*  48 */ "Timer Start",
    /*  49 */ "Timer Reset",
    /*  50 */ "Timer",
    /*  51 */ "Race Time",
    /*  52 */ "Heel",
    /*  53 */ "Heading",
    /*  54 */ "Boat Speed",
    /*  55 */ "Velocity Made Good",
    /*  56 */ "Target Speed",
    /*  57 */ "True Wind Speed",
    /*  58 */ "True Wind Angle",
    /*  59 */ "Spinnaker",
    /*  60 */ "Genoa/Solent",
    /*  61 */ "Code 0/Gennaker",
    /*  62 */ "Staysail",
    /*  63 */ " (Current Sail)",
    /*  64 */ "Hoist ",
    /*  65 */ "Sail not available on this ship",
    /*  66 */ "Player %s has quit the regatta",
    /*  67 */ "Player %s has joined the regatta",
    /*  68 */ "Server disconnected. No more server available",
    /*  69 */ "Server disconnected. Trying to connect to a new server...",
    /*  70 */ "Server disconnected. You now are the server",
    /*  71 */ "Server found",
    /*  72 */ "Please upgrade: your game version does not match the server version.",
    /*  73 */ "This server has not upgraded to current version.",
    /*  74 */ "WARNING: Broaching !",
    /*  75 */ "Automatic Sails Mode",
    /*  76 */ "Manual Sails Mode",
    /*  77 */ "Sails Eased Off",
    /*  78 */ "Sails Trimmed On",
    /*  79 */ "Chat Mode Active",
    /*  80 */ "Acc",
    /*  81 */ "Open 60",
    /*  82 */ "Melges 24",
    /*  83 */ "Offshore",
    /*  84 */ "Match Race",
    /*  85 */ "Fleet Race",
    /*  86 */ "Short",
    /*  87 */ "Medium",
    /*  88 */ "Long",
    /*  89 */ "Very Long",
    /*  90 */ "1 min",
    /*  91 */ "3 min",
    /*  92 */ "5 min",
    /*  93 */ "Easy",
    /*  94 */ "Intermediate",
    /*  95 */ "Expert",
    /*  96 */ "Pro",
    /*  97 */ "Random",
    /*  98 */ "Sunny",
    /*  99 */ "Stormy",
    /* 100 */ "Rainy",
    /* 101 */ "Cloudy",
    /* 102 */ "Force 3",
    /* 103 */ "Force 4",
    /* 104 */ "Force 5",
    /* 105 */ "Force 6",
    /* 106 */ "Force 7",
    /* 107 */ "Low",
    /* 108 */ "Medium",
    /* 109 */ "High",
    /* 110 */ "Very High",
    /* 111 */ "Insane",
    /* 112 */ "None",
    /* 113 */ "My Boat",
    /* 114 */ "All Boats",
    /* 115 */ "No",
    /* 116 */ "Yes",
    /* 117 */ "en",
    /* 118 */ "Connected",
    /* 119 */ "Connecting to",
    /* 120 */ "Connecting...",
    /* 121 */ "Already waiting for reply from",
    /* 122 */ "Querying servers...",
    /* 123 */ "No master server is set",
    /* 124 */ "The master server does not answer",
    /* 125 */ "No game found",
    /* 126 */ "Retired",
    /* 127 */ "Networking is off: tick \"Network\" first",
    /* 128 */ "The race started without you: you were not ready",
    /* 129 */ "The connection to the host was lost",
};
} // namespace

// Hands each slot's pointer to SetString, not a copy of the text. The literals have static
// storage, so they outlive the language record as SetString requires. Afterwards CheckComplete
// reports no slot, because every index below SlotCount is set, even one that would hold null. Some
// slots share the same words (36 and 58, 37 and 40, 38 and 42, 87 and 108). Each is still its own
// slot, so editing one leaves the other as it is.
void OrqFillEnglish(COrqLanguage& language)
{
    // The loop bound and the array size are both SlotCount, so it reads no entry past the table.
    // Slot 16 is a heading alone, so pressing that rule shows only its heading. Slot 117 holds a
    // short language code rather than a sentence.
    for (u32 slot = 0; slot < COrqLanguage::SlotCount; ++slot)
        language.SetString(slot, s_Texts[slot]);
}
