#include "chemistry/system/chemical_entities.hpp"

#include <string>

#include "base/fortran_format.hpp"
#include "chemistry/system/chem_reading.hpp"

namespace porvane::chem {

const std::array<ChemElement, 100> element_table = {{
    {"H", 0.0010079},   {"He", 0.0040026},  {"Li", 0.006941},   {"Be", 0.0090122},
    {"B", 0.010811},    {"C", 0.0120107},   {"N", 0.0140067},   {"O", 0.0159994},
    {"F", 0.0189984},   {"Ne", 0.0201797},  {"Na", 0.0229897},  {"Mg", 0.024305},
    {"Al", 0.0269815},  {"Si", 0.0280855},  {"P", 0.0309738},   {"S", 0.032065},
    {"Cl", 0.035453},   {"K", 0.0390983},   {"Ar", 0.039948},   {"Ca", 0.040078},
    {"Sc", 0.0449559},  {"Ti", 0.047867},   {"V", 0.0509415},   {"Cr", 0.0519961},
    {"Mn", 0.054938},   {"Fe", 0.055845},   {"Ni", 0.0586934},  {"Co", 0.0589332},
    {"Cu", 0.063546},   {"Zn", 0.06539},    {"Ga", 0.069723},   {"Ge", 0.07264},
    {"As", 0.0749216},  {"Se", 0.07896},    {"Br", 0.079904},   {"Kr", 0.0838},
    {"Rb", 0.0854678},  {"Sr", 0.08762},    {"Y", 0.0889059},   {"Zr", 0.091224},
    {"Nb", 0.0929064},  {"Mo", 0.09594},    {"Tc", 0.098},      {"Ru", 0.10107},
    {"Rh", 0.1029055},  {"Pd", 0.10642},    {"Ag", 0.1078682},  {"Cd", 0.112411},
    {"In", 0.114818},   {"Sn", 0.11871},    {"Sb", 0.12176},    {"I", 0.1269045},
    {"Te", 0.1276},     {"Xe", 0.131293},   {"Cs", 0.1329055},  {"Ba", 0.137327},
    {"La", 0.1389055},  {"Ce", 0.140116},   {"Pr", 0.1409077},  {"Nd", 0.14424},
    {"Pm", 0.145},      {"Sm", 0.15036},    {"Eu", 0.151964},   {"Gd", 0.15725},
    {"Tb", 0.1589253},  {"Dy", 0.1625},     {"Ho", 0.1649303},  {"Er", 0.167259},
    {"Tm", 0.1689342},  {"Yb", 0.17304},    {"Lu", 0.174967},   {"Hf", 0.17849},
    {"Ta", 0.1809479},  {"W", 0.18384},     {"Re", 0.186207},   {"Os", 0.19023},
    {"Ir", 0.192217},   {"Pt", 0.195078},   {"Au", 0.1969665},  {"Hg", 0.20059},
    {"Tl", 0.2043833},  {"Pb", 0.2072},     {"Bi", 0.2089804},  {"Po", 0.209},
    {"At", 0.21},       {"Rn", 0.222},      {"Fr", 0.223},      {"Ra", 0.226},
    {"Ac", 0.227},      {"Pa", 0.2310359},  {"Th", 0.2320381},  {"Np", 0.237},
    {"U", 0.2380289},   {"Am", 0.243},      {"Pu", 0.244},      {"Cm", 0.247},
    {"Bk", 0.247},      {"Cf", 0.251},      {"Es", 0.252},      {"Fm", 0.257},
}};

namespace {

// Groups in parentheses may nest nine deep.
constexpr int max_levels = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The count or multiplier at pos: the longest run of digits and decimal points there, 1 when
// the run is empty.  pos moves past it.
double count_at(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
  if (pos == start) return 1.0;
  double v = 0;
  if (!first_number(text.substr(start, pos - start), v))
    throw ChemInputError("Error: bad count in the formula of species " + std::string(rtrim(text)));
  return v;
}

// The charge written from the first sign of a name on ("+2", "-2").
double signed_number(std::string_view padded, std::size_t sign, std::string_view name) {
  double v = 0;
  if (!first_number(padded.substr(sign), v))
    throw ChemInputError("Error: bad charge in the name of species " + std::string(rtrim(name)));
  return v;
}

}  // namespace

double SpeciesMolMass(std::string_view symbol) {
  symbol = rtrim(symbol);
  for (const ChemElement& e : element_table)
    if (e.symbol == symbol) return e.mass;
  return 0.0;
}

double SpeciesParseFormula(std::string_view text) {
  double m = 1.0;  // the ":" multiplier, in force for the rest of the name
  int level = 1;
  // Running sum of each level; sum[0] takes the group a ")" without its "(" closes, so that
  // the name is refused at its end without a write outside the sums.
  std::array<double, max_levels + 1> sum{};
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '(') {
      if (level + 1 > max_levels) throw ChemInputError("Too many parentheses");
      ++level;
      ++pos;
    } else if (c == ')') {
      ++pos;
      const double count = count_at(text, pos);
      if (level <= 0) throw ChemInputError("Parenthesis error in species");
      // The elements of the group were added with the multiplier already: the group counts
      // once more only by its own count.
      sum[level - 1] += sum[level] * count;
      sum[level] = 0;
      --level;
    } else if (c == '+' || c == '-') {
      // Charge notation: "+2", "-", "+++".
      while (pos < text.size() &&
             (text[pos] == '+' || text[pos] == '-' || text[pos] == '.' || is_digit(text[pos])))
        ++pos;
    } else if (c == ':') {
      ++pos;
      m = count_at(text, pos);
    } else {
      const std::size_t start = pos++;
      while (pos < text.size() && is_lower(text[pos])) ++pos;
      const double mass = SpeciesMolMass(text.substr(start, pos - start));
      const double n = count_at(text, pos);
      sum[level] += mass * m * n;
    }
  }
  if (level != 1) throw ChemInputError("Unbalanced parentheses in species");
  return sum[1] < 1e-10 ? 1.0 : sum[1];
}

double SpeciesCharge(std::string_view name) {
  if (rtrim(name) == "e-") return 0.0;
  // The signs are looked for in the name's field of 80 characters, whose trailing blanks end
  // the signs written last ("Al+++ ").
  std::string padded(name);
  if (padded.size() < static_cast<std::size_t>(chem_name_length)) padded.resize(chem_name_length, ' ');
  for (const char sign : {'+', '-'}) {
    const double unit = sign == '+' ? 1.0 : -1.0;
    for (int k = 4; k >= 1; --k)
      if (padded.find(std::string(static_cast<std::size_t>(k), sign) + ' ') != std::string::npos)
        return unit * k;
    if (const auto at = padded.find(sign); at != std::string::npos) return signed_number(padded, at, name);
  }
  return 0.0;
}

SPECIES_T& SpeciesAppend(SpeciesList& species) { return species.append(); }

namespace {

// The attributes of one Species element.
void read_species_attributes(XmlIo& io, const XMLFILE_T& r, const XmlTag& t, SPECIES_T& s) {
  std::string value;
  if (XML_FINDATTRIB(t.attribs, "Name", value) < 0) chem_stop(io, r, "Error: Species without a name");
  s.Name = value;
  try {
    s.MolMass = XML_FINDATTRIB(t.attribs, "MolMass", value) < 0 ? SpeciesParseFormula(s.Name)
                                                                 : attr_number(io, r, t, "MolMass", 0.0);
    s.Charge = XML_FINDATTRIB(t.attribs, "Charge", value) < 0 ? SpeciesCharge(s.Name)
                                                               : attr_number(io, r, t, "Charge", 0.0);
  } catch (const ChemInputError& e) {
    chem_stop(io, r, e.what());
  }
  // "h2o" in lower case names no element: its formula mass would be 1 kg/mol.
  if (same_name(s.Name, "h2o") && XML_FINDATTRIB(t.attribs, "MolMass", value) < 0 && s.MolMass == 1.0)
    XML_ERROR(io, r, "Warning: Species " + s.Name + " without MolMass takes the molar mass 1.0");
  s.IonSize = attr_number(io, r, t, "IonSize", 0.0);
  s.b_TJ = attr_number(io, r, t, "b_TJ", 0.0);
  if (XML_FINDATTRIB(t.attribs, "Fict", value) > 0) {
    if (same_name(value, "yes"))
      s.Fict = true;
    else if (same_name(value, "no"))
      s.Fict = false;
    else
      chem_stop(io, r, "Error: Fict should be Yes or No");
  }
}

}  // namespace

void SpeciesReadXml(XmlIo& io, SpeciesList& species, std::string_view phase_name, XMLFILE_T r,
                    XmlTag t) {
  species.clear();
  while (!is_end_of(t, "Phase")) {
    chem_next(io, r, t, "Phase");
    if (!is_tag(t, "Species")) continue;
    read_species_attributes(io, r, t, SpeciesAppend(species));
    read_to_end(io, r, t, "Species");  // elements nested in a species are passed over
  }
  if (species.empty()) {
    SPECIES_T& s = SpeciesAppend(species);
    s.Name = rtrim(phase_name);
    s.MolMass = 1.0;
  }
}

void SpeciesWriteXml(XmlIo& io, const SpeciesList& species, int first, int last, XMLFILE_T& h,
                     bool aqueous) {
  for (int i = first; i <= last; ++i) {
    const SPECIES_T& s = species(i);
    std::vector<XmlAttrib> a = {{"Name", s.Name},
                                {"MolMass", fio::edit_f(s.MolMass, 12, 7)},
                                {"Charge", fio::edit_f(s.Charge, 5, 1)}};
    if (aqueous) {
      a.push_back({"IonSize", fio::edit_f(s.IonSize, 5, 1)});
      a.push_back({"b_TJ", fio::edit_f(s.b_TJ, 6, 3)});
    }
    if (s.Fict) a.push_back({"Fict", "Yes"});
    XML_PUT(io, h, "Species", a, {}, "elem");
  }
}

}  // namespace porvane::chem
