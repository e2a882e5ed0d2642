#include "engine/AudioMath.h"
#include "modules/filter/FilterWrapper.h"

void FilterWrapper::processMode2 (int count) noexcept
{
    processStream (count, 2);
}

void FilterWrapper::processMode4 (int count) noexcept
{
    processStream (count, 4);
}

void FilterWrapper::processStream (int count, int factor) noexcept
{
    // More control values than the block holds stream samples for: nothing is touched.
    if (count > maxBlockSize / factor)
        return;

    using Clean = Chamberlin12Db::Response;
    using Warm = Korg<double>::Response;

    // The types and their objects are those of the standard kernel; a two-stage type runs its first stage over the
    // whole stream before the second.
    const auto type = static_cast<int> (m_parameters.filterType->getValue());
    switch (type)
    {
        case 1:
            m_resonantOnePole->runLowPassStream (count, factor);
            break;
        case 6:
            m_resonantOnePole->runHighPassStream (count, factor);
            break;
        case 2:
        case 4:
        case 7:
        case 9:
        case 11:
        case 13:
        {
            const auto response = type <= 4 ? Clean::lowPass : (type <= 9 ? Clean::highPass : Clean::bandPass);
            m_chamberlin1->runStream (response, count, factor);
            if (type == 4 || type == 9 || type == 13)
                m_chamberlin2->runStream (response, count, factor);
            break;
        }
        case 15:
            m_chamberlin1->runStream (Clean::notch, count, factor);
            break;
        case 17:
            m_chamberlin1->runStream (Clean::notch, count, factor);
            m_chamberlin3->runStream (Clean::notch, count, factor);
            break;
        case 19:
            m_chamberlin1->runStream (Clean::peak, count, factor);
            break;
        case 20:
            runPeakCascade (count, factor);
            break;
        case 3:
        case 5:
        case 8:
        case 10:
        case 12:
        case 14:
        case 16:
        case 18:
        {
            const auto response =
                type <= 5 ? Warm::lowPass : (type <= 10 ? Warm::highPass : (type <= 14 ? Warm::bandPass : Warm::notch));
            m_korg1->runStream (response, count, factor);
            if (type == 5 || type == 10 || type == 14 || type == 18)
            {
                m_korg2->setResonanceScale (type == 18 ? 1.0f : 0.278f);
                m_korg2->runStream (response, count, factor);
            }
            break;
        }
        case 21:
        case 22:
        case 23:
        case 24:
            m_phaser->runStream (count, 4 * (type - 20), 1, factor);
            break;
        case 25:
        case 26:
        case 27:
        case 28:
            m_phaser->runStream (count, 4 * (type - 24), 0, factor);
            break;
        case 29:
        case 30:
            m_combFilter->runStream (type == 29, count, factor, m_audioMath->getSampleRateFloat());
            break;
        default:
            break;
    }
}
