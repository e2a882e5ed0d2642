#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

AttributeList ProductStyles::triggerPanelBoxStyle() const
{
    return { { BoxAttributes::get().BACK, m_colours.panelBack },
             { AudioTriggerPanelAttributes::get().BYPASS_OVERLAY, m_colours.bypassOverlay } };
}

AttributeList ProductStyles::flexerLineBoxStyle() const
{
    return { { BoxAttributes::get().BACK, m_colours.sectionBack },
             { FlexerLineAttributes::get().BYPASS_OVERLAY, m_colours.bypassOverlay } };
}

AttributeList ProductStyles::plainBoxStyle() const
{
    return { { BoxAttributes::get().BACK, m_colours.headerBack } };
}

AttributeList ProductStyles::greyIconStyle() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, m_colours.darkButtonBack },     { svg.OVER, m_colours.darkButtonBackOver },
             { svg.DOWN, m_colours.darkButtonBackDown },   { svg.ON, m_colours.darkButtonBack },
             { svg.ON_OVER, m_colours.darkButtonBackOver }, { svg.ON_DOWN, m_colours.darkButtonBackDown },
             { svg.DISABLED, m_colours.darkButtonBackDisabled } };
}

AttributeList ProductStyles::accentIconStyle() const
{
    const auto& svg = SvgElementAttributes::get();
    return { { svg.NORMAL, m_colours.accentText },   { svg.OVER, m_colours.accentTextOver },
             { svg.DOWN, m_colours.accentTextDown }, { svg.ON, m_colours.text },
             { svg.ON_OVER, m_colours.textOver },    { svg.ON_DOWN, m_colours.textDown },
             { svg.DISABLED, m_colours.textDisabled } };
}

AttributeListSet ProductStyles::twoStateLogoStyle() const
{
    const auto& svg = SvgElementAttributes::get();
    return { AttributeList{ { svg.NORMAL, m_colours.accentText },
                            { svg.OVER, m_colours.accentTextOver },
                            { svg.DOWN, m_colours.accentTextDown } },
             AttributeList{ { svg.NORMAL, m_colours.text }, { svg.OVER, m_colours.textOver }, { svg.DOWN, m_colours.textDown } } };
}
