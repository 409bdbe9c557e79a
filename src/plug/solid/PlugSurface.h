// CPlugSurface: collision surfaces. Least form: the start-up of the
// surface-pair tables; the resources' own module completes the class in
// place.
#pragma once

class CPlugSurface
{
public:
    // Fills the shape-pair collision table and the surface-pair tables that
    // collision tests look up. Called once at start-up, after every engine
    // exists and before anything collides.
    static void InitPairTables();
};
