#pragma once

#include "FakeDesktop.h"
#include "gallery/GalleryBuild.h"
#include "host/Disk.h"
#include "host/Host.h"
#include "setup/PageCount.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What the gallery benchmarks share: the template, the pictures, the run of Generate's inputs,
// the real disk as the host, and the min and median over the rounds.
namespace gallerybench {

inline const QByteArray Template
    = "<html><head><title>##HEADER##</title></head><body>\r\n"
      "<h1>##HEADER##</h1>\r\n<p>##PAGES##</p>\r\n"
      "<p><a href=\"##PREV##\">Previous</a> | <a href=\"##NEXT##\">Next</a></p>\r\n"
      "##TABLE##\r\n</body></html>";

constexpr int Rounds = 11;

// The real disk; questions answered Yes, no progress shown.
class DiskBenchHost : public YesDesktop
{
public:
    operator host::Host() { return {*this, disk}; }

    host::PageCalls calls;
    host::Disk disk {calls};
};

inline shared::PictureList pictureNames(int count)
{
    shared::PictureList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("avatar%1.gif").arg(i));
    return names;
}

// The session Generate builds from: the template, and the counts for these pictures.
inline shared::GallerySession sessionFor(const shared::PictureList &pictures, int rows, int columns,
                                         const QByteArray &templateText = Template)
{
    shared::GallerySession session;
    session.TemplateText = templateText;
    session.WorkingPage = templateText;
    session.TotalPictures = QString::number(pictures.size());
    session.TotalPages = QString::number(setup::pagesRequired(pictures.size(), rows, columns));
    return session;
}

inline gallery::GalleryRequest requestFor(int rows, int columns)
{
    return {QStringLiteral("Gallery1"),
            QStringLiteral("/Images/Avatars/"),
            QStringLiteral("102"),
            QStringLiteral("116"),
            rows,
            columns};
}

// The seconds work takes; ok stays true only while every work succeeds.
inline double secondsOf(const std::function<bool()> &work, bool &ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// NAME_min and NAME_median of numerator[i] / denominator[i] over the rounds.
inline void reportRatios(benchmark::State &state, const char *name,
                         const std::vector<double> &numerator,
                         const std::vector<double> &denominator)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < numerator.size(); ++i)
        ratios.push_back(numerator[i] / denominator[i]);
    if (ratios.empty())
        return; // no rounds: no minimum and no median
    state.counters[std::string(name) + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[std::string(name) + "_median"] = median(ratios);
}

// NAME_s_min and NAME_s_median of the seconds over the rounds.
inline void reportSeconds(benchmark::State &state, const char *name,
                          const std::vector<double> &seconds)
{
    if (seconds.empty())
        return; // no rounds: no minimum and no median
    state.counters[std::string(name) + "_s_min"]
        = *std::min_element(seconds.begin(), seconds.end());
    state.counters[std::string(name) + "_s_median"] = median(seconds);
}

} // namespace gallerybench
