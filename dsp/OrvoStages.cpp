/*
 * Turns pot positions into the analog transfer functions of the preamp's passive networks. A
 * setter only stores its position; update() converts the stored positions to resistances, works
 * out a denominator and a numerator in ascending powers of s and hands both to
 * setAnalogCoefficients, so a new position has no effect until update() runs. The edge and level
 * stages write their polynomials out directly, while the gain and tone stack stages sum tables of
 * terms over products of the pot resistances. The two post-tube stages have no position to set and
 * pass on networkDen and networkNum as they are.
 */
#include "dsp/OrvoStages.h"

#include <cmath>
#include <cstddef>

namespace
{
// One term of a network polynomial: a constant factor times the product of
// the resistances whose bits are set (Ra = bit 0 ... Re = bit 4).
struct Term
{
    double factor;
    // 0 means no pot resistance at all: the term is then the bare factor.
    unsigned resistors;
};

// One bit each, so an OR of names selects a product in which a resistance appears at most once.
constexpr unsigned Ra = 1, Rb = 2, Rc = 4, Rd = 8, Re = 16;
constexpr int maxResistances = 5;

// Products of every subset of the resistances, indexed by its bit mask.
struct ResistanceProducts
{
    explicit ResistanceProducts (const double (&r)[maxResistances])
    {
        // The empty product, which lets terms without a resistance go through the same sum as the
        // others.
        products[0] = 1.0;
        // Starts at 1 because the search for the lowest set bit below would never end on 0.
        for (unsigned mask = 1; mask < numProducts; ++mask)
        {
            int lowest = 0;
            while ((mask & (1u << lowest)) == 0)
                ++lowest;
            // mask & (mask - 1) clears the lowest set bit, giving a smaller index that is already
            // filled. For mask 6 (Rb and Rc), lowest is 1 and the entry becomes products[4] *
            // r[1], that is Rc * Rb.
            products[mask] = products[mask & (mask - 1)] * r[lowest];
        }
    }

    template <std::size_t N>
    double evaluate (const Term (&terms)[N]) const
    {
        double sum = 0.0;
        for (const auto& term : terms)
            sum += term.factor * products[term.resistors];
        return sum;
    }

    static constexpr unsigned numProducts = 1u << maxResistances;
    double products[numProducts];
};

// Audio-taper law t = (base^p - 1) x scale, in single precision like the level taper.
float audioTaper (float position, float base, float scale) { return (std::pow (base, position) - 1.0f) * scale; }

// Boost gain network; Ra and Rb are the two sides of the gain pot's wiper.
namespace gainNetwork
{
// The digit in a table's name is the power of s it belongs to. With Ra = 10000 this one gives
// 1220000 + 10000 = 1230000; the bare constant keeps it above zero when Ra is 0.
constexpr Term d0[] = { { 1220000.0, 0 }, { 1.0, Ra } };
constexpr Term d1[] = { { 748.0, 0 }, { 0.003148, Ra }, { 0.001464, Rb }, { 1.2e-9, Ra | Rb } };
constexpr Term d2[] = { { 1.4784e-6, Ra }, { 8.976e-7, Rb }, { 2.0208e-12, Ra | Rb } };
constexpr Term d3[] = { { 6.9696e-16, Ra | Rb } };
// Both numerator tables hold Ra in their only term, so the network passes nothing when Ra is 0.
constexpr Term n1[] = { { 0.0012, Ra } };
constexpr Term n2[] = { { 5.808e-7, Ra } };
} // namespace gainNetwork

// Tone stack; Ra, Rb the low pot's sides, Rc, Rd the high pot's, Re the level pot.
namespace toneStack
{
// The term without a pot keeps this sum above zero at every end stop, where one side of a pot is
// 0.
constexpr Term d0[] = { { 3300000000.0, 0 }, { 10000.0, Ra },  { 340000.0, Rb }, { 10000.0, Rc },
                        { 10000.0, Re },     { 1.0, Ra | Rb }, { 1.0, Rb | Rc }, { 1.0, Rb | Re } };

constexpr Term d1[] = {
    { 14520000.0, 0 },
    { 116.93, Ra },
    { 1641.53, Rb },
    { 44.33, Rc },
    { 0.33, Rd },
    { 44.0, Re },
    { 0.011913, Ra | Rb },
    { 0.00022, Ra | Rc },
    { 1e-6, Ra | Rd },
    { 0.000221, Ra | Re },
    { 0.004873, Rb | Rc },
    { 3.4e-5, Rb | Rd },
    { 0.004841, Rb | Re },
    { 1e-6, Rc | Rd },
    { 1e-6, Rc | Re },
    { 1e-6, Rd | Re },
    { 2.2e-8, Ra | Rb | Rc },
    { 1e-10, Ra | Rb | Rd },
    { 2.21e-8, Ra | Rb | Re },
    { 1e-10, Rb | Rc | Rd },
    { 1e-10, Rb | Rc | Re },
    { 1e-10, Rb | Rd | Re },
};

constexpr Term d2[] = {
    { 0.161172, Ra },
    { 0.001452, Rb },
    { 0.001452, Rc },
    { 0.001452, Rd },
    { 1.820566e-5, Ra | Rb },
    { 4.9126e-7, Ra | Rc },
    { 1.166e-8, Ra | Rd },
    { 4.884e-7, Ra | Re },
    { 1.5972e-7, Rb | Rc },
    { 1.6412e-7, Rb | Rd },
    { 4.4e-9, Rb | Re },
    { 4.4e-9, Rc | Rd },
    { 4.4e-9, Rc | Re },
    { 4.4e-9, Rd | Re },
    { 5.3966e-11, Ra | Rb | Rc },
    { 1.188e-12, Ra | Rb | Rd },
    { 5.3702e-11, Ra | Rb | Re },
    { 2.2e-14, Ra | Rc | Rd },
    { 2.2e-14, Ra | Rc | Re },
    { 2.2e-14, Ra | Rd | Re },
    { 4.84e-13, Rb | Rc | Rd },
    { 4.84e-13, Rb | Rc | Re },
    { 4.84e-13, Rb | Rd | Re },
    { 2.2e-18, Ra | Rb | Rc | Rd },
    { 2.2e-18, Ra | Rb | Rc | Re },
    { 2.2e-18, Ra | Rb | Rd | Re },
};

// Every term here and in n3 holds Ra, so with the low pot at 0 the cubic terms vanish and the
// stack drops to second order.
constexpr Term d3[] = {
    { 1.5972e-11, Ra | Rb },          { 1.5972e-11, Ra | Rc },          { 1.5972e-11, Ra | Rd },
    { 1.75692e-15, Ra | Rb | Rc },    { 1.80532e-15, Ra | Rb | Rd },    { 4.84e-17, Ra | Rb | Re },
    { 4.84e-17, Ra | Rc | Rd },       { 4.84e-17, Ra | Rc | Re },       { 4.84e-17, Ra | Rd | Re },
    { 5.324e-21, Ra | Rb | Rc | Rd }, { 5.324e-21, Ra | Rb | Rc | Re }, { 5.324e-21, Ra | Rb | Rd | Re },
};

// Every numerator term holds Re: the level pot at 0 silences the stack.
constexpr Term n1[] = {
    { 0.000221, Ra | Re }, { 0.000441, Rb | Re }, { 1e-6, Rc | Re }, { 2.21e-8, Ra | Rb | Re }, { 1e-10, Rb | Rc | Re }
};

constexpr Term n2[] = { { 4.4e-9, Ra | Re },           { 4.4e-9, Rb | Re },       { 4.4e-9, Rc | Re },
                        { 5.302e-12, Ra | Rb | Re },   { 2.2e-14, Ra | Rc | Re }, { 2.2e-14, Ra | Rd | Re },
                        { 4.84e-13, Rb | Rc | Re },    { 4.4e-14, Rb | Rd | Re }, { 2.2e-18, Ra | Rb | Rc | Re },
                        { 2.2e-18, Ra | Rb | Rd | Re } };

constexpr Term n3[] = { { 4.84e-17, Ra | Rb | Re },
                        { 4.84e-17, Ra | Rc | Re },
                        { 5.324e-21, Ra | Rb | Rc | Re },
                        { 4.84e-22, Ra | Rb | Rd | Re } };
} // namespace toneStack
} // namespace

OrvoPostFirstTubeStage::OrvoPostFirstTubeStage() { initialise(); }

// The denominator goes first, here and in every stage below; swapping the two would invert the
// response.
void OrvoPostFirstTubeStage::update() { setAnalogCoefficients (networkDen, networkNum); }

OrvoPostSecondTubeStage::OrvoPostSecondTubeStage() { initialise(); }

void OrvoPostSecondTubeStage::update() { setAnalogCoefficients (networkDen, networkNum); }

OrvoEdgeStage::OrvoEdgeStage() { initialise(); }

void OrvoEdgeStage::setPosition (float position) { position_ = position; }

void OrvoEdgeStage::update()
{
    // Full position gives r = 0, which removes the cubic term of the denominator. The numerator
    // does not depend on the pot.
    const double r = (1.0 - (double) position_) * potResistance;

    const double denominator[] = {
        1.0,
        c1 * r2 + c2 * r1 + c2 * r2 + c3 * r2 + (c1 + c2) * r,
        c1 * r2 * c2 * r1 + c2 * r1 * c3 * r2 + (c1 * c2 * r1 + c1 * c3 * r2 + c2 * c3 * r2) * r,
        c1 * c2 * c3 * r2 * r1 * r,
    };
    // The zero constant term blocks DC, as it does in the level, tone stack and gain stages.
    const double numerator[] = { 0.0, c1 * r2, c1 * r2 * c2 * r1, 0.0 };
    setAnalogCoefficients (denominator, numerator);
}

OrvoLevelStage::OrvoLevelStage() { initialise(); }

void OrvoLevelStage::setPosition (float position) { position_ = position; }

void OrvoLevelStage::update()
{
    // Position 0 gives t = 0, since any base to the power 0 is 1. Then ra and e are 0 and so is
    // the whole numerator: the stage is silent.
    const float t = (std::pow (taperBase, position_) - 1.0f) / taperDivisor;
    const double ra = potResistance * (double) t;
    const double rb = potResistance * (1.0 - (double) t);
    const double e = ra * c1;

    // ra + rb is always the full pot resistance, so the constant term stays the same at every
    // position; only the s term moves.
    const double denominator[] = { rb + r1 + r2 + ra, r1 * e + r2 * e + rb * e };
    const double numerator[] = { 0.0, r2 * e };
    setAnalogCoefficients (denominator, numerator);
}

OrvoToneStackStage::OrvoToneStackStage() { initialise(); }

void OrvoToneStackStage::setLow (float position) { low_ = position; }
void OrvoToneStackStage::setHigh (float position) { high_ = position; }
void OrvoToneStackStage::setLevel (float position) { level_ = position; }

void OrvoToneStackStage::update()
{
    // Only the low pot follows the audio taper; the high and level pots are linear in position.
    const auto t = (double) audioTaper (low_, taperBase, taperScale);
    // The order must match bits Ra to Re, because the term tables find a resistance by its index
    // here.
    const double r[maxResistances] = {
        lowPotResistance * t,
        lowPotResistance * (1.0 - t),
        highPotResistance * (double) high_,
        highPotResistance * (1.0 - (double) high_),
        levelPotResistance * (double) level_,
    };
    // Holds for this set of resistances only, so it is built anew on each update.
    const ResistanceProducts p (r);

    const double denominator[] = { p.evaluate (toneStack::d0), p.evaluate (toneStack::d1), p.evaluate (toneStack::d2),
                                   p.evaluate (toneStack::d3) };
    const double numerator[] = { 0.0, p.evaluate (toneStack::n1), p.evaluate (toneStack::n2),
                                 p.evaluate (toneStack::n3) };
    setAnalogCoefficients (denominator, numerator);
}

OrvoGainStage::OrvoGainStage() { initialise(); }

void OrvoGainStage::setPosition (float position) { position_ = position; }

void OrvoGainStage::update()
{
    const auto t = (double) audioTaper (position_, taperBase, taperScale);
    // The gain tables use Ra and Rb alone; the zeros only fill the places of Rc to Re.
    const double r[maxResistances] = { potResistance * t, potResistance * (1.0 - t), 0.0, 0.0, 0.0 };
    const ResistanceProducts p (r);

    const double denominator[] = { p.evaluate (gainNetwork::d0), p.evaluate (gainNetwork::d1),
                                   p.evaluate (gainNetwork::d2), p.evaluate (gainNetwork::d3) };
    // No cubic term on top, while the denominator has one as long as both pot sides are above 0,
    // so the response falls off at high frequencies.
    const double numerator[] = { 0.0, p.evaluate (gainNetwork::n1), p.evaluate (gainNetwork::n2), 0.0 };
    setAnalogCoefficients (denominator, numerator);
}
