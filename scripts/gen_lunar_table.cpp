// Computes the Chinese calendar for lunar years 1900 to 2100 from the positions of the Sun and the Moon, by the
// rules of the published calendar (GB/T 33661-2017):
// - a month begins on the local day of a new moon;
// - the month holding the winter solstice is the eleventh;
// - when thirteen months begin between two such months, the first of them without a principal solar term
//   (solar longitude a multiple of 30 degrees) is a leap month and repeats the number of the month before it;
// - days are reckoned in UTC+8, before 1929 in Beijing's local mean time.
// New moons follow Meeus, Astronomical Algorithms, chapter 49; the Sun's longitude follows VSOP87 (the
// abridged series of Meeus, appendix III) with nutation and aberration; TT becomes UT by the Espenak-Meeus
// fits of delta T.
//
// Writes two headers with one entry per lunar year: bits 0-12 hold the month lengths, the first month in the
// highest bit used (set = 30 days, clear = 29); a year with a leap month uses 13 bits and keeps the number of
// the month it repeats in bits 16 and up; a year without one uses bits 11 to 0.
//
// With --compare-icu it also lists where ICU's Chinese calendar disagrees, with how far from midnight the
// deciding new moon fell. Run through scripts/gen_lunar_table.sh.

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
// Julian day of 1970-01-01 00:00 UT.
constexpr double kUnixEpochJD = 2440587.5;

double normalizeDegrees(double x) {
  x = std::fmod(x, 360.0);
  return x < 0 ? x + 360.0 : x;
}

// ---- Calendar arithmetic -------------------------------------------------------------------------------

long long daysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// ---- Time scales ---------------------------------------------------------------------------------------

double decimalYear(double jd) { return 2000.0 + (jd - 2451545.0) / 365.2425; }

// Seconds of TT - UT.
double deltaT(double jd) {
  const double y = decimalYear(jd);
  if (y < 1900) {
    const double t = y - 1860;
    return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * std::pow(t, 4) +
           std::pow(t, 5) / 233174;
  }
  if (y < 1920) {
    const double t = y - 1900;
    return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * std::pow(t, 4);
  }
  if (y < 1941) {
    const double t = y - 1920;
    return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
  }
  if (y < 1961) {
    const double t = y - 1950;
    return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
  }
  if (y < 1986) {
    const double t = y - 1975;
    return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
  }
  if (y < 2005) {
    const double t = y - 2000;
    return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * std::pow(t, 4) +
           0.00002373599 * std::pow(t, 5);
  }
  if (y < 2050) {
    const double t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  const double u = (y - 1820) / 100;
  return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

// Hours east of Greenwich by which the calendar reckoned its days at that moment.
double calendarOffsetHours(double jdUT) {
  // 1929-01-01 00:00 UTC+8.
  const double standardTimeFrom = kUnixEpochJD + static_cast<double>(daysFromCivil(1929, 1, 1)) - 8.0 / 24.0;
  return jdUT < standardTimeFrom ? (116.0 + 25.0 / 60.0) / 15.0 : 8.0;
}

// Local day (days since 1970-01-01) of a UT moment, and its distance in seconds to the nearest local midnight.
long long localDay(double jdUT, double* secondsFromMidnight = nullptr) {
  const double local = jdUT - kUnixEpochJD + calendarOffsetHours(jdUT) / 24.0;
  const double day = std::floor(local);
  if (secondsFromMidnight != nullptr) {
    const double frac = local - day;
    *secondsFromMidnight = std::min(frac, 1.0 - frac) * 86400.0;
  }
  return static_cast<long long>(day);
}

// ---- The Moon ------------------------------------------------------------------------------------------

// JDE (TT) of new moon number k (k = 0 near 2000-01-06).
double newMoonJDE(double k) {
  const double t = k / 1236.85;
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
  const double e = 1 - 0.002516 * t - 0.0000074 * t2;
  const double m = (2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3) * kDegree;
  const double mp = (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * kDegree;
  const double f = (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * kDegree;
  const double om = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * kDegree;
  jde += -0.40720 * std::sin(mp) + 0.17241 * e * std::sin(m) + 0.01608 * std::sin(2 * mp) + 0.01039 * std::sin(2 * f) +
         0.00739 * e * std::sin(mp - m) - 0.00514 * e * std::sin(mp + m) + 0.00208 * e * e * std::sin(2 * m) -
         0.00111 * std::sin(mp - 2 * f) - 0.00057 * std::sin(mp + 2 * f) + 0.00056 * e * std::sin(2 * mp + m) -
         0.00042 * std::sin(3 * mp) + 0.00042 * e * std::sin(m + 2 * f) + 0.00038 * e * std::sin(m - 2 * f) -
         0.00024 * e * std::sin(2 * mp - m) - 0.00017 * std::sin(om) - 0.00007 * std::sin(mp + 2 * m) +
         0.00004 * std::sin(2 * mp - 2 * f) + 0.00004 * std::sin(3 * m) + 0.00003 * std::sin(mp + m - 2 * f) +
         0.00003 * std::sin(2 * mp + 2 * f) - 0.00003 * std::sin(mp + m + 2 * f) + 0.00003 * std::sin(mp - m + 2 * f) -
         0.00002 * std::sin(mp - m - 2 * f) - 0.00002 * std::sin(3 * mp + m) + 0.00002 * std::sin(4 * mp);
  const double a[14] = {299.77 + 0.107408 * k - 0.009173 * t2,
                        251.88 + 0.016321 * k,
                        251.83 + 26.651886 * k,
                        349.42 + 36.412478 * k,
                        84.66 + 18.206239 * k,
                        141.74 + 53.303771 * k,
                        207.14 + 2.453732 * k,
                        154.84 + 7.306860 * k,
                        34.52 + 27.261239 * k,
                        207.19 + 0.121824 * k,
                        291.34 + 1.844379 * k,
                        161.72 + 24.198154 * k,
                        239.56 + 25.513099 * k,
                        331.55 + 3.592518 * k};
  const double w[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060,
                        0.000056, 0.000047, 0.000042, 0.000040, 0.000037, 0.000035, 0.000023};
  for (int i = 0; i < 14; ++i) {
    jde += w[i] * std::sin(a[i] * kDegree);
  }
  return jde;
}

// ---- The Sun -------------------------------------------------------------------------------------------

struct Term {
  double a, b, c;
};

double series(const Term* terms, std::size_t n, double tau) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += terms[i].a * std::cos(terms[i].b + terms[i].c * tau);
  }
  return sum;
}

const Term kL0[] = {{175347046, 0, 0},           {3341656, 4.6692568, 6283.0758500},
                    {34894, 4.6261, 12566.1517}, {3497, 2.7441, 5753.3849},
                    {3418, 2.8289, 3.5231},      {3136, 3.6277, 77713.7715},
                    {2676, 4.4181, 7860.4194},   {2343, 6.1352, 3930.2097},
                    {1324, 0.7425, 11506.7698},  {1273, 2.0371, 529.6910},
                    {1199, 1.1096, 1577.3435},   {990, 5.233, 5884.927},
                    {902, 2.045, 26.298},        {857, 3.508, 398.149},
                    {780, 1.179, 5223.694},      {753, 2.533, 5507.553},
                    {505, 4.583, 18849.228},     {492, 4.205, 775.523},
                    {357, 2.920, 0.067},         {317, 5.849, 11790.629},
                    {284, 1.899, 796.298},       {271, 0.315, 10977.079},
                    {243, 0.345, 5486.778},      {206, 4.806, 2544.314},
                    {205, 1.869, 5573.143},      {202, 2.458, 6069.777},
                    {156, 0.833, 213.299},       {132, 3.411, 2942.463},
                    {126, 1.083, 20.775},        {115, 0.645, 0.980},
                    {103, 0.636, 4694.003},      {102, 0.976, 15720.839},
                    {102, 4.267, 7.114},         {99, 6.21, 2146.17},
                    {98, 0.68, 155.42},          {86, 5.98, 161000.69},
                    {85, 1.30, 6275.96},         {85, 3.67, 71430.70},
                    {80, 1.81, 17260.15},        {79, 3.04, 12036.46},
                    {75, 1.76, 5088.63},         {74, 3.50, 3154.69},
                    {74, 4.68, 801.82},          {70, 0.83, 9437.76},
                    {62, 3.98, 8827.39},         {61, 1.82, 7084.90},
                    {57, 2.78, 6286.60},         {56, 4.39, 14143.50},
                    {56, 3.47, 6279.55},         {52, 0.19, 12139.55},
                    {52, 1.33, 1748.02},         {51, 0.28, 5856.48},
                    {49, 0.49, 1194.45},         {41, 5.37, 8429.24},
                    {41, 2.40, 19651.05},        {39, 6.17, 10447.39},
                    {37, 6.04, 10213.29},        {37, 2.57, 1059.38},
                    {36, 1.71, 2352.87},         {36, 1.78, 6812.77},
                    {33, 0.59, 17789.85},        {30, 0.44, 83996.85},
                    {30, 2.74, 1349.87},         {25, 3.16, 4690.48}};
const Term kL1[] = {{628331966747, 0, 0},       {206059, 2.678235, 6283.075850},
                    {4303, 2.6351, 12566.1517}, {425, 1.590, 3.523},
                    {119, 5.796, 26.298},       {109, 2.966, 1577.344},
                    {93, 2.59, 18849.23},       {72, 1.14, 529.69},
                    {68, 1.87, 398.15},         {67, 4.41, 5507.55},
                    {59, 2.89, 5223.69},        {56, 2.17, 155.42},
                    {45, 0.40, 796.30},         {36, 0.47, 775.52},
                    {29, 2.65, 7.11},           {21, 5.34, 0.98},
                    {19, 1.85, 5486.78},        {19, 4.97, 213.30},
                    {17, 2.99, 6275.96},        {16, 0.03, 2544.31},
                    {16, 1.43, 2146.17},        {15, 1.21, 10977.08},
                    {12, 2.83, 1748.02},        {12, 3.26, 5088.63},
                    {12, 5.27, 1194.45},        {12, 2.08, 4694.00},
                    {11, 0.77, 553.57},         {10, 1.30, 6286.60},
                    {10, 4.24, 1349.87},        {9, 2.70, 242.73},
                    {9, 5.64, 951.72},          {8, 5.30, 2352.87},
                    {6, 2.65, 9437.76},         {6, 4.67, 4690.48}};
const Term kL2[] = {{52919, 0, 0},     {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52},
                    {16, 5.19, 26.30}, {16, 3.68, 155.42},        {10, 0.76, 18849.23},    {9, 2.06, 77713.77},
                    {7, 0.83, 775.52}, {5, 4.66, 1577.34},        {4, 1.03, 7.11},         {4, 3.44, 5573.14},
                    {3, 5.14, 796.30}, {3, 6.05, 5507.55},        {3, 1.19, 242.73},       {3, 6.12, 529.69},
                    {3, 0.31, 398.15}, {3, 2.28, 553.57},         {2, 4.38, 5223.69},      {2, 3.75, 0.98}};
const Term kL3[] = {{289, 5.844, 6283.076}, {35, 0, 0},          {17, 5.49, 12566.15}, {3, 5.20, 155.42},
                    {1, 4.72, 3.52},        {1, 5.30, 18849.23}, {1, 5.97, 242.73}};
const Term kL4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
const Term kL5[] = {{1, 3.14, 0}};
const Term kR0[] = {{100013989, 0, 0},
                    {1670700, 3.0984635, 6283.0758500},
                    {13956, 3.05525, 12566.15170},
                    {3084, 5.1985, 77713.7715},
                    {1628, 1.1739, 5753.3849},
                    {1576, 2.8469, 7860.4194},
                    {925, 5.453, 11506.770},
                    {542, 4.564, 3930.210},
                    {472, 3.661, 5884.927},
                    {346, 0.964, 5507.553},
                    {329, 5.900, 5223.694},
                    {307, 0.299, 5573.143},
                    {243, 4.273, 11790.629},
                    {212, 5.847, 1577.344},
                    {186, 5.022, 10977.079},
                    {175, 3.012, 18849.228},
                    {110, 5.055, 5486.778},
                    {98, 0.89, 6069.78},
                    {86, 5.69, 15720.84},
                    {86, 1.27, 161000.69},
                    {65, 0.27, 17260.15},
                    {63, 0.92, 529.69},
                    {57, 2.01, 83996.85},
                    {56, 5.24, 71430.70},
                    {49, 3.25, 2544.31},
                    {47, 2.58, 775.52},
                    {45, 5.54, 9437.76},
                    {43, 6.01, 6275.96},
                    {39, 5.36, 4694.00},
                    {38, 2.39, 8827.39},
                    {37, 0.83, 19651.05},
                    {37, 4.90, 12139.55},
                    {36, 1.67, 12036.46},
                    {35, 1.84, 2942.46},
                    {33, 0.24, 7084.90},
                    {32, 0.18, 5088.63},
                    {32, 1.78, 398.15},
                    {28, 1.21, 6286.60},
                    {28, 1.90, 6279.55},
                    {26, 4.59, 10447.39}};
const Term kR1[] = {{103019, 1.107490, 6283.075850},
                    {1721, 1.0644, 12566.1517},
                    {702, 3.142, 0},
                    {32, 1.02, 18849.23},
                    {31, 2.84, 5507.55},
                    {25, 1.32, 5223.69},
                    {18, 1.42, 1577.34},
                    {10, 5.91, 10977.08},
                    {9, 1.42, 6275.96},
                    {9, 0.27, 5486.78}};
const Term kR2[] = {{4359, 5.7846, 6283.0758}, {124, 5.579, 12566.152}, {12, 3.14, 0},
                    {9, 3.63, 77713.77},       {6, 1.87, 5573.14},      {3, 5.47, 18849.23}};
const Term kR3[] = {{145, 4.273, 6283.076}, {7, 3.92, 12566.15}};
const Term kR4[] = {{4, 2.56, 6283.08}};

#define SERIES(t, tau) series(t, sizeof(t) / sizeof(t[0]), tau)

// Apparent geocentric longitude of the Sun in degrees at a JDE (TT).
double sunApparentLongitude(double jde) {
  const double tau = (jde - 2451545.0) / 365250.0;
  const double l =
      (SERIES(kL0, tau) + SERIES(kL1, tau) * tau + SERIES(kL2, tau) * tau * tau + SERIES(kL3, tau) * std::pow(tau, 3) +
       SERIES(kL4, tau) * std::pow(tau, 4) + SERIES(kL5, tau) * std::pow(tau, 5)) /
      1e8;
  const double r = (SERIES(kR0, tau) + SERIES(kR1, tau) * tau + SERIES(kR2, tau) * tau * tau +
                    SERIES(kR3, tau) * std::pow(tau, 3) + SERIES(kR4, tau) * std::pow(tau, 4)) /
                   1e8;
  const double t = tau * 10;
  double theta = normalizeDegrees(l / kDegree + 180.0);
  // To the FK5 system.
  theta += -0.09033 / 3600.0;
  // Nutation in longitude (main terms) and aberration.
  const double omega = (125.04452 - 1934.136261 * t) * kDegree;
  const double sunMean = (280.4665 + 36000.7698 * t) * kDegree;
  const double moonMean = (218.3165 + 481267.8813 * t) * kDegree;
  const double nutation = (-17.20 * std::sin(omega) - 1.32 * std::sin(2 * sunMean) - 0.23 * std::sin(2 * moonMean) +
                           0.21 * std::sin(2 * omega)) /
                          3600.0;
  const double aberration = -20.4898 / 3600.0 / r;
  return normalizeDegrees(theta + nutation + aberration);
}
#undef SERIES

// JDE when the Sun's apparent longitude reaches `target` degrees, near `guess`.
double sunReaches(double target, double guess) {
  double jde = guess;
  for (int i = 0; i < 50; ++i) {
    double diff = target - sunApparentLongitude(jde);
    diff -= 360.0 * std::floor((diff + 180.0) / 360.0);
    jde += diff * 365.2422 / 360.0;
    if (std::fabs(diff) < 1e-9) {
      break;
    }
  }
  return jde;
}

double toUT(double jde) { return jde - deltaT(jde) / 86400.0; }

// ---- The calendar --------------------------------------------------------------------------------------

struct Month {
  long long start;  // local day of its first day
  int number;
  bool leap;
  double newMoonMargin;  // seconds between the new moon and the nearest local midnight
};

struct Calendar {
  std::vector<Month> months;
};

Calendar compute() {
  // New moons from late 1898 to early 2102.
  std::vector<long long> moonDays;
  std::vector<double> moonMargins;
  for (long long k = -1260; k <= 1265; ++k) {
    double margin = 0;
    const double ut = toUT(newMoonJDE(static_cast<double>(k)));
    moonDays.push_back(localDay(ut, &margin));
    moonMargins.push_back(margin);
  }
  // Principal terms: index by 30-degree steps; keep their local days.
  std::vector<std::pair<long long, int>> terms;  // (day, longitude)
  for (int year = 1898; year <= 2102; ++year) {
    for (int lon = 0; lon < 360; lon += 30) {
      // Longitude 0 falls near 20 March; guess from there.
      const double guess = 2451545.0 + (year - 2000) * 365.2422 + 79.0 + lon * 365.2422 / 360.0;
      const double jde = sunReaches(lon, guess);
      terms.emplace_back(localDay(toUT(jde)), lon);
    }
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());

  const auto hasTerm = [&](long long from, long long to) {
    for (const auto& t : terms) {
      if (t.first >= from && t.first < to) {
        return true;
      }
    }
    return false;
  };
  const auto solsticeDay = [&](int year) {
    for (const auto& t : terms) {
      int y = 0, m = 0, d = 0;
      civilFromDays(t.first, y, m, d);
      if (t.second == 270 && y == year && m == 12) {
        return t.first;
      }
    }
    std::fprintf(stderr, "no solstice in %d\n", year);
    std::exit(1);
  };
  const auto monthIndexHolding = [&](long long day) {
    std::size_t i = 0;
    while (i + 1 < moonDays.size() && moonDays[i + 1] <= day) {
      ++i;
    }
    return i;
  };

  Calendar calendar;
  for (int year = 1898; year <= 2100; ++year) {
    const std::size_t first = monthIndexHolding(solsticeDay(year));
    const std::size_t next = monthIndexHolding(solsticeDay(year + 1));
    const bool leapSui = next - first == 13;
    bool leapTaken = false;
    int number = 11;
    for (std::size_t i = first; i < next; ++i) {
      Month month{moonDays[i], number, false, moonMargins[i]};
      if (leapSui && !leapTaken && i != first && !hasTerm(moonDays[i], moonDays[i + 1])) {
        month.leap = true;
        month.number = number == 1 ? 12 : number - 1;
        leapTaken = true;
      } else {
        number = number % 12 + 1;
      }
      if (!month.leap) {
        month.number = number == 1 ? 12 : number - 1;
      }
      calendar.months.push_back(month);
    }
  }
  return calendar;
}

struct Year {
  int year;
  long long firstDay;
  std::vector<int> lengths;
  int leap;
  double closestNewMoon;
};

std::vector<Year> years(const Calendar& calendar) {
  std::vector<Year> out;
  const auto& m = calendar.months;
  for (std::size_t i = 0; i + 1 < m.size(); ++i) {
    if (m[i].number != 1 || m[i].leap) {
      continue;
    }
    int y = 0, mo = 0, d = 0;
    civilFromDays(m[i].start, y, mo, d);
    if (y < kFirstYear || y > kLastYear) {
      continue;
    }
    Year year{y, m[i].start, {}, 0, 1e9};
    for (std::size_t j = i; j + 1 < m.size(); ++j) {
      if (j > i && m[j].number == 1 && !m[j].leap) {
        year.closestNewMoon = std::min(year.closestNewMoon, m[j].newMoonMargin);
        break;
      }
      year.lengths.push_back(static_cast<int>(m[j + 1].start - m[j].start));
      year.closestNewMoon = std::min(year.closestNewMoon, m[j].newMoonMargin);
      if (m[j].leap) {
        year.leap = m[j].number;
      }
    }
    out.push_back(year);
  }
  return out;
}

long entryOf(const Year& y) {
  long entry = static_cast<long>(y.leap) << 16;
  const int top = static_cast<int>(y.lengths.size()) - 1;
  for (int i = 0; i <= top; ++i) {
    if (y.lengths[i] == 30) {
      entry |= 1L << (top - i);
    } else if (y.lengths[i] != 29) {
      std::fprintf(stderr, "lunar year %d: month of %d days\n", y.year, y.lengths[i]);
      std::exit(1);
    }
  }
  return entry;
}

// ICU's entry and first day for a lunar year, for the comparison report.
long icuEntry(int year, long long& firstDay) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString china(u"GMT+08:00");
  std::unique_ptr<icu::Calendar> chinese(icu::Calendar::createInstance(icu::TimeZone::createTimeZone(china),
                                                                       icu::Locale("zh_CN@calendar=chinese"), status));
  chinese->clear();
  chinese->set(UCAL_EXTENDED_YEAR, year + 2637);
  chinese->set(UCAL_MONTH, 0);
  chinese->set(UCAL_IS_LEAP_MONTH, 0);
  chinese->set(UCAL_DATE, 1);
  chinese->set(UCAL_HOUR_OF_DAY, 12);
  const UDate first = chinese->getTime(status);
  firstDay = static_cast<long long>(std::floor((first / 1000.0 + 8 * 3600) / 86400.0));
  Year y{year, firstDay, {}, 0, 0};
  chinese->setTime(first, status);
  while (chinese->get(UCAL_EXTENDED_YEAR, status) == year + 2637) {
    const int days = chinese->getActualMaximum(UCAL_DATE, status);
    if (chinese->get(UCAL_IS_LEAP_MONTH, status) != 0) {
      y.leap = chinese->get(UCAL_MONTH, status) + 1;
    }
    y.lengths.push_back(days);
    chinese->add(UCAL_DATE, days, status);
  }
  return entryOf(y);
}

void writeHeader(const char* path, const char* ns, const char* comment, const std::vector<Year>& ys) {
  FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  int y = 0, m = 0, d = 0;
  civilFromDays(ys.front().firstDay, y, m, d);
  std::fprintf(out, "#pragma once\n\n");
  std::fprintf(out, "// Generated by scripts/gen_lunar_table.sh (scripts/gen_lunar_table.cpp). Do not edit.\n");
  std::fprintf(out, "// %s\n", comment);
  std::fprintf(out, "// clang-format off\n\n#include <array>\n#include <cstdint>\n\nnamespace %s {\n\n", ns);
  std::fprintf(out, "inline constexpr int kFirstYear = %d;\ninline constexpr int kLastYear = %d;\n", kFirstYear,
               kLastYear);
  std::fprintf(out, "// Gregorian date of the first day of lunar year kFirstYear.\n");
  std::fprintf(out, "inline constexpr int kFirstDayYear = %d;\ninline constexpr int kFirstDayMonth = %d;\n", y, m);
  std::fprintf(out, "inline constexpr int kFirstDayDay = %d;\n\n", d);
  std::fprintf(out, "inline constexpr std::array<std::int32_t, %zu> kEntries = {\n", ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i) {
    std::fprintf(out, "%s0x%05lx,%s", i % 10 == 0 ? "    " : " ", entryOf(ys[i]),
                 (i % 10 == 9 || i + 1 == ys.size()) ? "\n" : "");
  }
  std::fprintf(out, "};\n\n}  // namespace %s\n", ns);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <header> [--compare-icu]\n", argv[0]);
    return 2;
  }
  const std::vector<Year> ys = years(compute());
  if (ys.size() != static_cast<std::size_t>(kLastYear - kFirstYear + 1)) {
    std::fprintf(stderr, "expected %d lunar years, got %zu\n", kLastYear - kFirstYear + 1, ys.size());
    return 1;
  }
  for (std::size_t i = 0; i < ys.size(); ++i) {
    long long length = 0;
    for (const int days : ys[i].lengths) {
      length += days;
    }
    if (ys[i].year != kFirstYear + static_cast<int>(i) ||
        (i + 1 < ys.size() && ys[i].firstDay + length != ys[i + 1].firstDay)) {
      std::fprintf(stderr, "lunar years do not join at %d\n", ys[i].year);
      return 1;
    }
    if ((ys[i].leap == 0) != (ys[i].lengths.size() == 12)) {
      std::fprintf(stderr, "lunar year %d: %zu months, leap %d\n", ys[i].year, ys[i].lengths.size(), ys[i].leap);
      return 1;
    }
  }
  writeHeader(argv[1], "fnd::chinesecalendartable",
              "The Chinese calendar of lunar years 1900 to 2100, computed from the Sun and the Moon.", ys);

  if (argc > 2 && std::strcmp(argv[2], "--compare-icu") == 0) {
    for (const Year& y : ys) {
      long long icuFirst = 0;
      const long icu = icuEntry(y.year, icuFirst);
      if (icu != entryOf(y) || icuFirst != y.firstDay) {
        int a = 0, b = 0, c = 0;
        civilFromDays(y.firstDay, a, b, c);
        std::fprintf(stderr,
                     "%d: computed 0x%05lx from %d-%02d-%02d, ICU 0x%05lx (first day differs by %lld); "
                     "closest new moon %.0f s from midnight\n",
                     y.year, entryOf(y), a, b, c, icu, icuFirst - y.firstDay, y.closestNewMoon);
      }
    }
  }
  return 0;
}
