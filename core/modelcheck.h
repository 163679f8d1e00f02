// The checks a model must pass before it runs, on its values as the model
// files hold them (velocities in m/s, lengths in metres). The reader refuses
// a file at the first check that fails; a snapshot asks the same of the state
// it would write, so that what it saves can always be read back.
#pragma once

#include <string>

namespace zc {

// Each returns true when the value passes; otherwise false with the reason
// in why. Atoms and records are counted from 1; who names the value's owner
// ("atom 3", "boundary record 2").
bool checknmole(int n, std::string& why);
bool checkcell(double celx, double cely, double celz, std::string& why);
bool checkdt(double dt, std::string& why);
bool checkintervals(int nse, int nsg, std::string& why);
bool checktarget(double temp, double dtemp, std::string& why);
bool checkspecies(int atom, int spe, std::string& why);
// A scaled position (x-edge units, centred cell) within the cell widened by
// OPENMARGIN on every side.
bool checkposition(int atom, double x, double y, double z, double celx, double cely,
                   double celz, std::string& why);
bool checkvelocity(const char* who, double vx, double vy, double vz, std::string& why);
bool checkatomnumber(const char* who, int atom, int nmole, std::string& why);
bool checkgstep(int gstep, std::string& why);
bool checkfinite(const char* name, double v, std::string& why);

// Over the atoms of the state (positions as stored, cell edges in metres):
// periodic edges of at least twice the longest cutoff of the species
// present, the cutoffs being the state's times unit (1 before input scales
// them, Runit after); no two atoms closer than MINSEP.
bool checkedges(double unit, std::string& why);
bool checkoverlaps(std::string& why);

// The running model as the snapshot writes it: every check above that a
// user action can break, with the eye point of the picture file. False with
// the model file that would be refused in file and the reason in why.
bool checkmodel(double eyex, double eyey, double eyez, std::string& file, std::string& why);

} // namespace zc
