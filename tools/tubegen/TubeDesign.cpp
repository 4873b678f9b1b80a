#include "TubeDesign.h"

namespace tubegen
{
TubeDesign calibratedDesign()
{
    // Values with six decimals come from tubegen --calibrate; the round ones
    // are chosen.
    TubeDesign d;

    // Boost input: a zero-bias stage with a high plate load.
    d.curveA.supply = 215.0;
    d.curveA.plateLoad = 321466.183648;
    d.curveA.gridStopper = 81624.579966;
    d.curveA.bias = 0.0;

    // Output stage: fixed bias.
    d.curveB.supply = 193.0;
    d.curveB.plateLoad = 190853.499516;
    d.curveB.gridStopper = 68.0e3;
    d.curveB.bias = -0.947186;

    // First gain stage: fully bypassed cathode.
    d.stage1.supply = 192.611238;
    d.stage1.plateLoad = 100.0e3;
    d.stage1.gridStopper = 68.0e3;
    d.stage1.cathodeResistor = 644.249809;
    d.stage1.cathodeCapacitor = 22.0e-6;

    // Second gain stage: the bypass capacitor is chosen large enough that an
    // open low E at full drive does not pull the cathode below the table's
    // lowest state (1 uF let it fall to 0.07 V).
    d.stage2.supply = 185.195013;
    d.stage2.plateLoad = 100.0e3;
    d.stage2.gridStopper = 68.0e3;
    d.stage2.cathodeResistor = 2605.617344;
    d.stage2.cathodeCapacitor = 10.0e-6;
    return d;
}
} // namespace tubegen
