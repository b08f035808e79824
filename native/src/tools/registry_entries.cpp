#include <array>

#include "native/src/tool/registry.h"

namespace kova {

namespace registry_entries_detail {

constexpr uint32_t G = kToolGuarded;
constexpr uint32_t LF = kToolLiveFeeds;
constexpr uint32_t LFR = kToolLiveFrames | kToolLiveFeeds;
constexpr uint32_t WP = kToolWritePaths;
constexpr uint32_t XR = kToolExtraReads;
constexpr uint32_t NP = kToolNoParser;
constexpr uint32_t NR = kToolMakesNoRequest;
constexpr uint32_t AR = kToolAgentRead;
constexpr uint32_t E2E = kToolEdgeToEdge;
constexpr uint32_t SRC = kToolEdgeBySrc;

// Picker order. Titles and descriptions are the program's own constants.
constexpr std::array<ToolEntry, 65> kEntries{{
    {"protect", "Protect", "Protect", "الحماية",
     "One price, exactly what you get back if it happens, and when it ends.",
     "سعر واحد، وما تستعيده بالضبط إن حدث ذلك، ومتى ينتهي.", false, WP},
    {"crypto", "Crypto", "Crypto", "الكريبتو",
     "Crypto candles with the gamma levels, option flow, book and liquidations",
     "شموع العملات مع مستويات جاما والتدفق والفائدة المفتوحة والتصفيات", false, LF},
    {"crypto-market", "Crypto", "Crypto Venues", "منصات الكريبتو",
     "Binance and Deribit side by side: prices, futures, open interest and the option chain",
     "Binance و Deribit جنبًا إلى جنب: الأسعار والعقود الآجلة والفائدة المفتوحة وسلسلة الخيارات حسب "
     "الضربة",
     false, 0},
    {"data-table", "Overview", "Scanner", "الماسح", "Option contracts with the flow delta of each",
     "جدول عقود الخيارات مع دلتا التدفق لكل عقد", false, LFR},
    {"zenthra-pulse", "Overview", "Zenthra Pulse", "نبض زنثرا",
     "The session's institutional options-flow imbalance board",
     "لوحة اختلالات تدفق الخيارات المؤسسية لجلسة اليوم", false, AR},
    {"dashboard-mode", "Overview", "Dashboard", "لوحة اليوم",
     "Market brief: climate, the daily list, flow and what is coming",
     "موجز السوق: المناخ، القائمة اليومية، التدفق، القادم", false, 0},
    {"analytics-hub", "Overview", "Flow Tape", "شريط التدفق",
     "Per-strike option flow through one session", "تدفق الخيارات لكل ضربة خلال جلسة واحدة", true,
     G | AR},
    {"tracked-contracts", "Overview", "Watchlist", "قائمة المتابعة",
     "The contracts you follow, with the tape's reading of each",
     "العقود التي تتابعها مع قراءة الشريط لكل عقد", false, 0},
    {"options-flow", "Flow", "Options Tape", "شريط الخيارات",
     "Every options print, filtered, sorted and grouped on the server",
     "كل صفقة خيارات: مرشّحة ومرتّبة ومجمّعة على الخادم", true, G | SRC | LFR},
    {"live-scanner", "Flow", "Live Scanner", "الماسح المباشر",
     "Unusual contracts on the whole tape right now, judged on your device",
     "العقود غير المعتادة على الشريط كاملاً الآن، محسوبة على جهازك", false, NR},
    {"flow-heatmap", "Flow", "Flow Heatmap", "خريطة التدفق الحرارية",
     "Strike × expiry grid coloured by the chosen metric",
     "شبكة الضربة × الانتهاء ملوّنة بالمقياس المختار", true, G | AR},
    {"flow-matrix", "Flow", "Flow Matrix", "مصفوفة التدفق",
     "A strike ladder: the call and put side of one metric",
     "سلّم الضربات: جهة الكول وجهة البوت لمقياس واحد", true, G | LFR},
    {"alerts", "Flow", "Alerts", "التنبيهات", "Rules over the live prints, judged on this device",
     "قواعد على الصفقات المباشرة، تُحسب على جهازك", false, NP},
    {"agents", "Flow", "Agents", "الوكلاء",
     "Connect your own AI agent (Claude and others) to this terminal",
     "اربط وكيلك الذكي (Claude وغيره) بالمنصة على جهازك", false, NP},
    {"agent-chart", "Flow", "Agent chart", "رسم الوكيل",
     "Charts your agent made from the numbers it read",
     "الرسوم التي أعدّها وكيلك من الأرقام التي قرأها", false, NP | AR},
    {"quant-lab", "Quant", "Zoruv Ire", "مختبر الكمّ",
     "Your research notebook with your agent: an idea in words, a fitted model, an out-of-sample "
     "test, a rule test "
     "with costs, a stress test and an honest verdict — on your 5-minute history, inside the "
     "terminal",
     "دفتر أبحاثك مع وكيلك: فكرة بالكلمات، نموذج مُلاءَم، اختبار خارج العينة، اختبار قاعدة "
     "بتكاليفها، اختبار ضغط "
     "وحكم صادق — على تاريخك بخمس دقائق، داخل المنصة",
     false, NP | AR},
    {"playground", "Tools", "Playground", "ورشة الأدوات",
     "Build your own tools with your agent from the terminal's data: describe what you want to "
     "see, watch it built "
     "live, publish it as a tab",
     "ابنِ أدواتك الخاصة مع وكيلك من بيانات المنصة: صف ما تريد رؤيته، وشاهده يُبنى مباشرة، ثم انشره "
     "كتبويب",
     false, NP | AR},
    {"my-tool", "Tools", "My tool", "أداتي", "One of the tools you built in the Playground",
     "إحدى الأدوات التي بنيتها في ورشة الأدوات", false, NP | AR},
    {"data-links", "Workspace", "Data links", "روابط البيانات",
     "Link your own market-data account (your own API keys) for real-time prices",
     "اربط حسابك لدى مزوّد البيانات بمفاتيحك الخاصة لأسعار لحظية", false, NP},
    {"feed-status", "Flow", "Feed status", "حالة البث",
     "What of the tape this program holds right now, and what it lacks",
     "ما يحتفظ به البرنامج من الشريط الآن، وما ينقصه", true, NR},
    {"tug-of-war", "Flow", "Tug of war", "شد الحبل",
     "Per ticker: premium traded at the ask and at the bid, over 1 min, 5 min and the session",
     "لكل رمز: العلاوة المنفذة عند الطلب وعند العرض، لدقيقة وخمس دقائق والجلسة", false, NR | AR},
    {"pace-meter", "Flow", "Pace meter", "مقياس الإيقاع",
     "Prints and premium a minute right now, for a ticker and the whole market",
     "كم صفقة وكم علاوة في الدقيقة الآن، للرمز وللسوق كله", true, G | NR},
    {"live-chart", "Charts", "Live chart", "الرسم المباشر",
     "Candles of the reference level through the session, the current one growing with the prints, "
     "the largest "
     "prints on it",
     "شموع المستوى المرجعي عبر الجلسة، الشمعة الحالية تنمو مع الصفقات، وأكبر الصفقات عليها", true,
     E2E},
    {"iv-tracking", "Volatility", "IV Tracking", "تتبّع التذبذب الضمني",
     "IV, IV rank, percentile and HV per watchlist symbol",
     "IV وترتيبه ومئينه و HV لكل رمز في القائمة", false, 0},
    {"market-climate", "Market Structure", "Market Climate", "مناخ السوق",
     "Volatility regime and the index tape", "حالة التقلب وشريط المؤشرات", false, 0},
    {"market-drive", "Market Structure", "Market Drive", "محرك السوق",
     "Where the volume is going right now, and whether it is moving the market",
     "إلى أين يذهب الحجم الآن، وهل هو ما يحرك السوق", false, 0},
    {"hedge-monitor", "Market Structure", "Hedge Monitor", "مراقب التحوط",
     "Is the exposure in each ETF being hedged, through options or inverse funds, and by how much",
     "هل يجري التحوط من انكشاف كل صندوق، عبر الخيارات أو الصناديق العكسية، وبأي قدر", false, 0},
    {"quant-network", "Quant", "Quant Trading", "التداول الكمّي",
     "611 analytic nodes reading the market every five minutes, and what each one is doing",
     "611 عقدة تحليلية تقرأ السوق كل خمس دقائق، وما يفعله كل منها", false, 0},
    {"quant-committee", "Quant", "Live Committee", "اللجنة المباشرة",
     "What is being analysed now, and what every node says about it: outputs, not votes",
     "ما يُحلَّل الآن، وما تقوله كل عقدة عنه: مخرجات لا أصوات", false, 0},
    {"quant-personas", "Quant", "Personas", "الشخصيات",
     "AI models trading paper accounts: what each holds, and ask it",
     "نماذج ذكاء اصطناعي تتداول حسابات تجريبية؛ اقرأ مراكزها واسألها", false, WP | AR},
    {"option-surface", "Quant", "3D Surface", "السطح ثلاثي الأبعاد",
     "Every strike and expiry at once: height and colour are the metric",
     "كل الضربات والاستحقاقات معاً: الارتفاع واللون هما المقياس", true, G | AR},
    {"edge-scanner", "Edge Journey", "IV Scanner", "ماسح التقلب",
     "Where implied volatility is priced above the expected risk, with each name's fingerprint",
     "حيث يُسعَّر التقلب الضمني فوق الخطر المتوقع، مع بصمة كل رمز", false, 0},
    {"path-cloud", "Edge Journey", "Path Cloud", "سحابة المسارات",
     "Where the stock's own history says price can go, and which strikes stay outside it",
     "إلى أين يقول تاريخ السهم نفسه إن السعر قد يصل، وأي ضربات تبقى خارج ذلك", true, G},
    {"structure-lab", "Edge Journey", "Structure Lab", "مختبر الهيكل",
     "The credit structures priced for a name: credit, max loss, probability of profit, expected "
     "value, size score",
     "هياكل القبض المسعّرة لكل أصل: العلاوة والخسارة القصوى واحتمال الربح والقيمة المتوقعة ودرجة "
     "الحجم",
     true, G},
    {"daily-edge", "Edge Journey", "Vurer Ariv List", "قائمة الأفضلية اليومية",
     "Today's candidates after the scanner, strike-fit and Lab gates, and why the others fell out",
     "مرشحو اليوم بعد بوابات الماسح وملاءمة الضربة والمختبر، ولماذا سقط الباقون", false, 0},
    {"news-dashboard", "News", "News Dashboard", "لوحة الأخبار",
     "Today at a glance: headlines, releases, earnings and prices",
     "اليوم في لمحة: العناوين والإصدارات والنتائج والأسعار", false, 0},
    {"news-feed", "News", "News Feed", "الأخبار", "Live market headlines", "عناوين السوق المباشرة",
     false, 0},
    {"economic-calendar", "News", "Economic Calendar", "المفكرة الاقتصادية",
     "Every release of the week: previous, forecast and result",
     "كل إصدارات الأسبوع مع الرقم السابق والتوقع والنتيجة", false, 0},
    {"earnings-calendar", "News", "Earnings", "نتائج الشركات",
     "Who reports this week, what is expected, and how it came out",
     "من يعلن هذا الأسبوع، وما المتوقع، وكيف جاءت النتائج", false, 0},
    {"event-outlook", "News", "Event Outlook", "آفاق الأحداث",
     "What the market pays for each release, what it did before, and a model reading",
     "ما يدفعه السوق لكل إصدار، وما فعله سابقاً، وقراءة النموذج", false, 0},
    {"statement-tracker", "News", "Statement Tracker", "متتبع التصريحات",
     "Headline risk from official statements and documents, read automatically",
     "مخاطر العناوين من التصريحات والوثائق الرسمية، مقروءة آليًا", false, 0},
    {"realtime-gex", "GEX", "GEX Workspace", "مساحة عمل جاما",
     "Candles with the gamma levels, regime, IV and the largest prints",
     "شموع السعر مع مستويات جاما والحالة والتقلب وأكبر الصفقات", true, LFR | WP | XR | AR},
    {"gamma-levels", "GEX", "Gamma Levels", "مستويات جاما",
     "Dealer gamma by strike, the flip and the walls",
     "جاما صنّاع السوق لكل ضربة مع نقطة الانقلاب والجدران", true, XR | AR},
    {"volume-oi-spotgamma", "GEX", "Vol/OI/SG", "الحجم / الفائدة المفتوحة / جاما",
     "Volume, open interest and spot gamma by strike", "الحجم والفائدة المفتوحة وجاما لكل ضربة",
     true, XR | AR},
    {"vertical-spotgamma-oi", "GEX", "Vertical SG/OI", "جاما والفائدة المفتوحة عموديًا",
     "Gamma exposure, spot gamma and open interest against price levels",
     "تعرض جاما وجاما الفورية والفائدة المفتوحة مقابل مستويات السعر", true, XR | AR},
    {"gamma-shift", "GEX", "Gamma Shift", "تحوّل جاما",
     "Where the gamma levels sit and how they move, through the session and from day to day",
     "أين تقع مستويات جاما وكيف تتحرك خلال الجلسة ومن يوم إلى يوم", true, G},
    {"net-drift", "GEX", "Net Drift", "صافي التدفق", "Call and put premium through the session",
     "علاوات الشراء والبيع خلال الجلسة", true, G},
    {"detailed-options", "Charts", "Options Charts", "رسوم العقود",
     "Volume, sentiment, Greeks and gamma by strike", "الحجم والمعنويات واليونانيات وجاما لكل ضربة",
     true, G},
    {"sigma-range-calc", "Tools", "σ Calculator", "حاسبة σ",
     "Price ranges at one, two and three standard deviations from a spot price and an implied "
     "volatility",
     "نطاقات السعر عند انحراف معياري واحد واثنين وثلاثة من سعر حالي وتقلب ضمني", true, G},
    {"option-change-tracker", "Tools", "Oru Kaldan 2.0 — contract change",
     "أورو كالدان 2.0 — تغيّر العقود",
     "Per contract: OI, volume, greeks and IV now against the prior-session close",
     "لكل عقد: الفائدة المفتوحة والحجم واليونانيات و IV الآن مقابل إغلاق الجلسة السابقة", true, G},
    {"posted-calls", "Tools", "Posted Calls", "التوصيات المنشورة",
     "One tracked call per name and direction, with its result",
     "توصية واحدة متابَعة لكل رمز واتجاه مع نتيجتها", false, 0},
    {"trading-calls", "Tools", "Trading Calls", "التداول التجريبي",
     "Paper calls and the saved AI strategies", "الصفقات التجريبية واستراتيجيات الذكاء المحفوظة",
     false, 0},
    {"trading-call-tracker", "Tools", "Call Tracker", "تتبع التداول التجريبي",
     "Paper calls and how they performed", "متابعة الصفقات التجريبية وأدائها", false, 0},
    {"trading-calls-widget", "Tools", "Calls Widget", "ودجت الصفقات", "The latest paper calls",
     "أحدث الصفقات التجريبية", false, 0},
    {"trading-call-generator", "Tools", "Call Generator", "مولّد التوصيات",
     "Saved recommendations and their outcomes (read-only)",
     "التوصيات المحفوظة ونتائجها (للقراءة فقط)", false, 0},
    {"trades-chart-reformed", "Legacy ZQF", "Trades (reformed)", "الصفقات (المطوّر)",
     "Premium flow by strike with the net premium", "تدفق العلاوة لكل ضربة مع صافي العلاوة", false,
     0},
    {"contract", "Tools", "Contract", "العقد",
     "One option contract: its daily history (Overview), the session's trades and its flow tape. "
     "Opened by clicking "
     "any strike.",
     "عقد خيارات واحد: نظرة عامة على تاريخه اليومي، صفقات الجلسة، وشريط التدفق. يُفتح بالنقر على أي "
     "ضربة.",
     true, G | LFR},
    {"trade-account", "Trading", "Account", "الحساب",
     "Your trade portal account: balance, buying power, margin and P&L",
     "حسابك على بوابة التداول: الرصيد والقوة الشرائية والهامش والأرباح", false, AR},
    {"trade-positions", "Trading", "Positions", "المراكز",
     "Your open strategies and stocks with live marks; close, TP / SL and roll after a review",
     "استراتيجياتك المفتوحة وأسهمك بأسعار حية؛ الإغلاق، جني الربح/وقف الخسارة والترحيل بعد "
     "المراجعة",
     false, WP | AR},
    {"trade-ticket", "Trading", "Ticket", "التذكرة",
     "Strategy builder: legs at live prices, market / limit / stop, then review and send",
     "منشئ الاستراتيجيات: أرجل بأسعار حية، أمر سوق أو محدد أو وقف، ثم المراجعة والإرسال", true,
     WP | AR},
    {"trade-orders", "Trading", "Working orders", "الأوامر العاملة",
     "Your pending orders (options and stocks), working take profit / stop loss; new price and "
     "cancel",
     "أوامرك المعلقة (خيارات وأسهم) ومستويات جني الربح ووقف الخسارة؛ تغيير السعر والإلغاء", false,
     WP | AR},
    {"trade-stocks", "Trading", "Stock ticket", "تذكرة الأسهم",
     "Buy and sell shares on the Stocks account: market, limit or stop, then review and send",
     "شراء الأسهم وبيعها في حساب الأسهم: سوق أو محدد أو وقف، ثم المراجعة والإرسال", true, WP | AR},
    {"trade-reports", "Trading", "Reports", "التقارير",
     "Period P/L, win rate, fees, by strategy and symbol (the statement's figures)",
     "ربح/خسارة الفترة، نسبة الربح، الرسوم، وحسب الاستراتيجية والرمز (أرقام كشف الحساب)", false,
     AR},
    {"trade-traders", "Trading", "Traders", "المتداولون",
     "Follow Kova traders, their open trades, and copy a trade into the Ticket",
     "تابع متداولي Kova، صفقاتهم المفتوحة، وانسخ الصفقة إلى التذكرة", false, WP | AR},
    {"trade-links", "Trading", "Execution links", "روابط التنفيذ",
     "Your linked accounts on the trade portal: kind, copying, last test, last order (read only)",
     "حساباتك المرتبطة على بوابة التداول: النوع والنسخ وآخر اختبار وآخر أمر (قراءة فقط)", false,
     AR},
}};

}  // namespace registry_entries_detail

std::span<const ToolEntry> tool_entries() { return registry_entries_detail::kEntries; }

const ToolEntry* tool_entry(std::string_view id) {
  for (const ToolEntry& e : registry_entries_detail::kEntries)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace kova
