// The full I/Q correction in the window, with real widgets: off by default
// and then invisible; switched on, the stored correction for the LO's band
// applied and followed across bands, the switch remembered per user, and
// with the trim extras the plot of every signal's rejection.

#include <QAction>
#include <QApplication>
#include <QTest>
#include <cmath>

#include "dsp/iq_correction_fit.h"
#include "platform/toolkit/track_bar.h"
#include "receiver/iq_correction_store.h"
#include "tests/support/iq_imbalance.h"
#include "tests/support/test_signals.h"
#include "tests/ui/window_fixture.h"
#include "ui/iq_correction_control.h"
#include "ui/rejection_plot.h"
#include "ui/trim_extras.h"
#include "ui/user_settings.h"

namespace zerbin::test {
namespace {

// Three stations on a front end with 1 dB of gain error and 5 us of skew.
const std::vector<ToneSpec> kStations = {{3000.0, 0.3}, {-9000.0, 0.1}, {15000.0, 0.1}};

class IqCorrectionControlTest : public WindowTest {
 protected:
  IqCorrectionControl& control() {
    return *static_cast<IqCorrectionControl*>(
        form->findChild<QObject*>(kIqCorrectionControlName, Qt::FindDirectChildrenOnly));
  }
  void play(const std::vector<std::int16_t>& iq) {
    const std::size_t per_buffer = 2 * static_cast<std::size_t>(state().sample_rate / 8);
    for (std::size_t s = 0; s + per_buffer <= iq.size(); s += per_buffer) {
      std::vector<std::uint8_t> bytes = sample_bytes(iq.data() + s, per_buffer);
      auto size = static_cast<std::int32_t>(bytes.size());
      form->receiver().AudioIn1BufferFilled(bytes.data(), size);
    }
  }
  // The correction zerbin-iqcal --correct would store for this recording
  // (the trim at its start-up values passes the signal unchanged but for
  // its delay, which the fit does not mind).
  static IqCorrectionTaps fitted(const std::vector<std::int16_t>& iq) {
    std::vector<double> i, q;
    for (std::size_t k = 0; k + 1 < iq.size(); k += 2) {
      i.push_back(iq[k]);
      q.push_back(iq[k + 1]);
    }
    return fit_iq_correction(48000, i, q, 8).taps;
  }

  const std::vector<std::int16_t> stations = imbalanced_iq(48000, 2.0, kStations, 1.0, 5.0);
};

TEST_F(IqCorrectionControlTest, OffByDefaultNothingIsAddedAndThePathIsUntouched) {
  open_window(settings_text().c_str());
  form->trimExtras().toggle()->setChecked(true);
  form->trimmingClick();
  play(stations);
  EXPECT_FALSE(control().toggle()->isChecked());
  EXPECT_FALSE(form->receiver().iq_correction_on());
  EXPECT_EQ(form->findChild<QWidget*>(kRejectionPlotName), nullptr);
}

TEST_F(IqCorrectionControlTest, ThePlotShowsEverySignalAndTheStoredCorrectionRemovesTheImages) {
  open_window(settings_text().c_str());
  form->trimExtras().toggle()->setChecked(true);
  form->trimmingClick();
  control().toggle()->setChecked(true);
  EXPECT_TRUE(open_user_settings()->value(kFullCorrectionKey).toBool());
  // Nothing stored yet for 40 m: the receiver runs without.
  EXPECT_FALSE(form->receiver().iq_correction_on());
  EXPECT_EQ(control().applied_band(), "");

  play(stations);
  control().refresh();
  RejectionPlot* plot = control().plot();
  ASSERT_NE(plot, nullptr);
  EXPECT_TRUE(plot->isVisibleTo(form.get()));
  EXPECT_EQ(plot->signal_count(), 3);
  // The worst is the station at +15 kHz, the median the one at -9 kHz.
  const QString expected = QString("3 signals: worst %1 dB, median %2 dB")
                               .arg(std::round(expected_rejection_db(15000.0, 1.0, 5.0)))
                               .arg(std::round(expected_rejection_db(-9000.0, 1.0, 5.0)));
  EXPECT_EQ(plot->caption(), expected);

  std::string problem;
  ASSERT_TRUE(save_iq_correction(*open_user_settings(), 48000, state().lo_qrg, fitted(stations),
                                 problem))
      << problem;
  control().toggle()->setChecked(false);
  EXPECT_FALSE(form->receiver().iq_correction_on());
  control().toggle()->setChecked(true);
  EXPECT_TRUE(form->receiver().iq_correction_on());
  EXPECT_EQ(control().applied_band(), "40 m");

  play(stations);
  control().refresh();
  EXPECT_EQ(plot->signal_count(), 3);
  const RejectionSpread spread = form->trimExtras().monitor().spread();
  EXPECT_GE(spread.worst_db, 50.0) << plot->caption().toStdString();

  // The trim sliders keep their meaning with the correction on: moved,
  // they set the gain and design the trim pair as ever.
  form->kfbar_->SetPosition(9000);
  EXPECT_DOUBLE_EQ(state().iq_gain, gain_at_position(9000));
  EXPECT_TRUE(form->receiver().iq_correction_on());
}

TEST_F(IqCorrectionControlTest, TheCorrectionFollowsTheLoAcrossBands) {
  open_window(settings_text().c_str());
  std::string problem;
  IqCorrectionTaps forty;
  forty.re[kIqCorrectionCentre] = -0.05;
  ASSERT_TRUE(save_iq_correction(*open_user_settings(), 48000, 7074, forty, problem));
  control().toggle()->setChecked(true);
  EXPECT_EQ(control().applied_band(), "40 m");

  ASSERT_TRUE(form->commands().set_lo_khz(14074));
  control().refresh();
  EXPECT_EQ(control().applied_band(), "");
  EXPECT_FALSE(form->receiver().iq_correction_on());

  ASSERT_TRUE(form->commands().set_lo_khz(7150));
  control().refresh();
  EXPECT_EQ(control().applied_band(), "40 m");
  EXPECT_TRUE(form->receiver().iq_correction_on());
}

TEST_F(IqCorrectionControlTest, TheSwitchIsRememberedPerUser) {
  open_window(settings_text().c_str());
  control().toggle()->setChecked(true);
  form.reset();
  open_window(nullptr);
  EXPECT_TRUE(control().toggle()->isChecked());
}

}  // namespace
}  // namespace zerbin::test
