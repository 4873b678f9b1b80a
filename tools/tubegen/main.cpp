// Writes the block of tube tables.
//
//   klavor_tubegen --output FILE [--report FILE] [--threads N]
//       writes the block and prints a report on it (to the report file too)
//   klavor_tubegen --calibrate [--threads N]
//       solves the calibrated component values and prints them

#include "Calibration.h"
#include "TubeBlock.h"
#include "TubeGrids.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
// Uses one lambda for each kind of circuit, since the fixed bias stages have a bias voltage where
// the cathode biased ones have a resistor and capacitor. Numbers take the precision set on the
// stream by the caller.
void printDesign (std::ostream& out, const tubegen::TubeDesign& d)
{
    const auto curve = [&] (const char* name, const tubegen::FixedBiasStage& s)
    {
        out << name << ": supply " << s.supply << " V, plate load " << s.plateLoad << " ohm, grid stopper "
            << s.gridStopper << " ohm, bias " << s.bias << " V\n";
    };
    const auto stage = [&] (const char* name, const tubegen::CathodeBiasedStage& s)
    {
        out << name << ": supply " << s.supply << " V, plate load " << s.plateLoad << " ohm, grid stopper "
            << s.gridStopper << " ohm, cathode " << s.cathodeResistor << " ohm, " << s.cathodeCapacitor << " F\n";
    };
    curve ("curve A", d.curveA);
    curve ("curve B", d.curveB);
    stage ("stage 1", d.stage1);
    stage ("stage 2", d.stage2);
}

void printTable (std::ostream& out, const char* name, const tubegen::CompressedTable& t)
{
    char line[200];
    out << name << ": largest reconstruction error " << t.maxError << "\n  means    ";
    // The comma expression first formats the number into line and then hands line to the stream.
    // This gives fixed columns whatever precision the stream has.
    for (const float m : t.means)
        out << (std::snprintf (line, sizeof (line), " %9.4f", (double) m), line);
    for (int component = 0; component < 2; ++component)
    {
        out << "\n  weight " << component << " ";
        // The weights lie in one flat array, eight for each component: weight 3 of component 1 is
        // at 3 + 8 * 1 = 11.
        for (size_t c = 0; c < 8; ++c)
            out << (std::snprintf (line, sizeof (line), " %9.5f", (double) t.weights[c + 8 * (size_t) component]),
                    line);
    }
    out << '\n';
}

void printReport (std::ostream& out, const tubegen::BlockReport& r)
{
    out << "curve A at -40, 0, +40: " << r.curveA[0] << ' ' << r.curveA[1] << ' ' << r.curveA[2] << '\n';
    out << "curve B at -40, 0, +40: " << r.curveB[0] << ' ' << r.curveB[1] << ' ' << r.curveB[2] << '\n';
    printTable (out, "stage 1 output", r.stage1Output);
    printTable (out, "stage 1 state", r.stage1State);
    printTable (out, "stage 2 output", r.stage2Output);
    printTable (out, "stage 2 state", r.stage2State);
}

// Returns the exit status 2, so main can print the help and leave in one statement.
int usage (const char* program)
{
    std::cerr << "usage: " << program << " --output FILE [--report FILE] [--threads N]\n"
              << "       " << program << " --calibrate [--threads N]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    std::string output, reportPath;
    bool calibrate = false;
    int threads = tubegen::defaultThreadCount();
    for (int i = 1; i < argc; ++i)
    {
        // An option that needs a value but comes last matches none of the first three branches and
        // ends in the usage message. A thread count that is not a number becomes 0 in atoi and is
        // then raised to 1.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp (argv[i], "--output") == 0 && hasValue)
            output = argv[++i];
        else if (std::strcmp (argv[i], "--report") == 0 && hasValue)
            reportPath = argv[++i];
        else if (std::strcmp (argv[i], "--threads") == 0 && hasValue)
            threads = std::max (1, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--calibrate") == 0)
            calibrate = true;
        else
            return usage (argv[0]);
    }

    // Set before calibrate() is given the stream, so that anything it prints there and the design
    // below start out with 10 digits.
    std::cout.precision (10);
    // Calibration takes precedence: with --calibrate, any --output or --report is ignored and no
    // file is written. The solved values are only printed.
    if (calibrate)
    {
        const auto design = tubegen::calibrate (tubegen::calibratedDesign(), threads, std::cout);
        printDesign (std::cout, design);
        return 0;
    }
    if (output.empty())
        return usage (argv[0]);

    const auto start = std::chrono::steady_clock::now();
    tubegen::BlockReport report;
    const auto block = tubegen::buildBlock (tubegen::calibratedDesign(), threads, report);
    std::ofstream file (output, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (block.data()), (std::streamsize) block.size());
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // at that point, such as on a full disk.
    file.close();
    if (!file)
    {
        std::cerr << "cannot write " << output << '\n';
        return 1;
    }
    // Taken after the file is closed, so the time covers writing the block as well as building it.
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // The report is composed once in memory so that stdout and the report file get the same text,
    // including the measured time.
    std::ostringstream text;
    text.precision (10);
    text << "tube tables: " << block.size() << " bytes in " << seconds << " s with " << threads << " threads\n";
    printDesign (text, tubegen::calibratedDesign());
    printReport (text, report);
    std::cout << text.str();
    // By now the block is already on disk, so a failure here returns 1 but leaves the block file
    // in place.
    if (!reportPath.empty())
    {
        std::ofstream reportFile (reportPath, std::ios::trunc);
        reportFile << text.str();
        if (!reportFile)
        {
            std::cerr << "cannot write " << reportPath << '\n';
            return 1;
        }
    }
    return 0;
}
