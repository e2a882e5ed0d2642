#pragma once

class UserWaveStateModel;

/** Reaches the nine user waves of a plug-in state without knowing its class. Thread of the state's domain. */
class UserWaveProvider
{
public:
    virtual ~UserWaveProvider() = default;

    /** User wave 0..8; null for any other index. */
    virtual UserWaveStateModel* getUserWave (int index) = 0;
};
