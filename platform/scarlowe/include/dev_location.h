// A location of the device: components by number (1 sub-location, 13 x, 14 y; the others
// are 0 here).
#pragma once

class DEV_LOCATION
{
public:
    static constexpr int SUB_LOCATION = 1;
    static constexpr int X = 13;
    static constexpr int Y = 14;
    static constexpr int NUM_COMPONENTS = 32;

    // Component `index`; 0 for an index out of range.
    int get(int index) const { return index >= 0 && index < NUM_COMPONENTS ? m_values[index] : 0; }
    void set(int index, int value)
    {
        if (index >= 0 && index < NUM_COMPONENTS)
            m_values[index] = value;
    }

private:
    int m_values[NUM_COMPONENTS] = {};
};
