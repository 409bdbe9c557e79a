// IOrqPenaltySink: where the rules engine hands what it decides about a
// boat that the other machines of a race must hear: a penalty given, a
// penalty cleared, a finish. The referee holds one (not owned): the game
// object it sets a race up with, which sends the news on to the network
// race; a test installs a recorder.
#pragma once

class COrqCompetitor;
class COrqIncident;
class COrqPairRecord;

class IOrqPenaltySink
{
public:
    // The incident is already in the competitor's list.
    virtual void OnPenaltyAdded(const COrqIncident* incident, const COrqCompetitor* competitor) = 0;
    // Told before the incident leaves the competitor's list.
    virtual void OnPenaltyRemoved(const COrqIncident* incident, const COrqCompetitor* competitor) = 0;
    // The result is already in the engine's results.
    virtual void OnFinished(const COrqPairRecord* result, const COrqCompetitor* competitor) = 0;

protected:
    ~IOrqPenaltySink() = default;
};
