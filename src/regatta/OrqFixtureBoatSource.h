// COrqFixtureBoatSource: a boat source of plain values, for the rules'
// tests and benchmarks. The hull box is centred on the boat's origin and
// half the hull length long unless set otherwise. A test scripts a contact
// (flag and object) and reads back what the referee did to the boat: the
// sheets eased and the sail colour marks, in call order.
#pragma once

#include "regatta/OrqBoatSource.h"

#include <vector>

class COrqFixtureBoatSource : public COrqBoatSource
{
public:
    f32 GetRealBoatLength() const override { return m_Length; }
    f32 GetRealBoatWidth() const override { return m_Width; }
    GmVec2 GetAxisX() const override { return m_AxisX; }
    GmVec2 GetPosition() const override { return m_Position; }
    f32 GetHeading() const override { return m_Heading; }
    f32 GetSpeed() const override { return m_Speed; }
    f32 GetWindDirection() const override { return m_WindDirection; }
    f32 GetWindStrength() const override { return m_WindStrength; }
    f32 GetRateOfTurn() const override { return m_RateOfTurn; }
    u32 GetBoatType() const override { return m_BoatType; }
    f32 GetBestUpwindAngle(f32, u32 side) override
    {
        return side != 0 ? m_BestUpwindAngle : -m_BestUpwindAngle;
    }
    SHullBox GetHullBox() override
    {
        if (m_HasHullBox)
            return m_HullBox;
        SHullBox box;
        box.m_HalfLength = 0.5f * m_Length;
        return box;
    }

    CMwNod* GetContactObject() const override { return m_ContactObject; }
    u32 TakeContact() override
    {
        const u32 contact = m_Contact;
        m_Contact = 0;
        m_ContactObject = nullptr;
        return contact;
    }
    void SetSailStateChoquer() override { ++m_ChoquerCalls; }
    void SetSailColourMark(u32 sail, bool shown, const f32 (&colour)[4], CHmsCamera* camera) override
    {
        m_ColourMarks.push_back({sail, shown, {colour[0], colour[1], colour[2], colour[3]}, camera});
    }

    // A contact with the object, reported by the next TakeContact.
    void ScriptContact(CMwNod* object)
    {
        m_Contact = 1;
        m_ContactObject = object;
    }

    struct SColourMark
    {
        u32 m_Sail;
        bool m_Shown;
        f32 m_Colour[4];
        CHmsCamera* m_Camera;
    };
    // The last colour mark set for the camera, or null.
    const SColourMark* FindColourMark(const CHmsCamera* camera) const
    {
        for (auto it = m_ColourMarks.rbegin(); it != m_ColourMarks.rend(); ++it)
        {
            if (it->m_Camera == camera)
                return &*it;
        }
        return nullptr;
    }

    f32 m_Length = 10.0f;
    f32 m_Width = 3.0f;
    GmVec2 m_AxisX{1.0f, 0.0f};
    GmVec2 m_Position{0.0f, 0.0f};
    f32 m_Heading = 0.0f;
    f32 m_Speed = 0.0f;
    f32 m_WindDirection = 0.0f;
    f32 m_WindStrength = 10.0f;
    f32 m_RateOfTurn = 0.0f;
    u32 m_BoatType = BoatType_MonoCoque;
    f32 m_BestUpwindAngle = 0.785398f; // 45 degrees
    bool m_HasHullBox = false;
    SHullBox m_HullBox;
    u32 m_Contact = 0;
    CMwNod* m_ContactObject = nullptr; // not counted
    u32 m_ChoquerCalls = 0;
    std::vector<SColourMark> m_ColourMarks;
};
