// COrqFixtureBoatSource: a boat source of plain values, for the rules'
// tests and benchmarks. The hull box is centred on the boat's origin and
// half the hull length long unless set otherwise.
#pragma once

#include "regatta/OrqBoatSource.h"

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
};
