// The boats' crews. Per class: the crew members (jointed figures of boxes:
// a member's node stands on the deck and holds its bones, pelvis, spine with
// torso and head, upper and lower arms and legs, each bone a node named after
// the member and the bone, "HelmUpperArmL"), the deck they walk on (the
// hidden tree "Path", whose upward triangles the boat's path mesh is built
// from) and its named spots, the animations (keyed skeleton animations of the
// bones, one list for every member: the crew track plays each on a member's
// own bones) and the crew manager with its manoeuvres, which the boat's
// manoeuvre table plays: tacks and gybes send the crew across the deck,
// hoisting and lowering send the bowman forward, trimming sets the grinder
// turning the pedestal.
#pragma once

#include "BoatTables.h"

#include <string>
#include <vector>

class CPlugTree;
class CSceneToyBoat;

// The crew's animations, in the order of the boat's animation list.
enum class ECrewAnim : u32
{
    Walk,
    Tack,
    Gybe,
    Hoist,
    Trim,
    Stand,
    Helm,
    Count,
};
const char* CrewAnimName(ECrewAnim anim);

// The crew manoeuvres, in the order of the crew manager's actions.
enum class ECrewAction : u32
{
    TackToPort,
    TackToStarboard,
    GybeToPort,
    GybeToStarboard,
    Hoist,
    Lower,
    Trim,
    StopTrim,
    Count,
};
const char* CrewActionName(ECrewAction action);

// The crew members' names of a class, in order ("Helm", "Bowman",
// "Trimmer", "Grinder", "MainTrimmer": the class's Crew count of them).
std::vector<std::string> CrewNames(const SBoatClassSpec& spec);

// Adds the tree "Path" and one tree per crew member (standing on the deck,
// its bones at rest) to a class solid's root.
void AddCrewTrees(CPlugTree* root, const SBoatClassSpec& spec);

// Gives a boat whose solid is set its deck (a path mesh with the named
// spots), its animation list and its crew manager, and ties the manoeuvre
// table's entries to the crew manoeuvres. False when the solid lacks a
// crew tree.
bool SetBoatCrew(CSceneToyBoat& boat, const SBoatClassSpec& spec);
