/*
 * Holds the native texts in thirteen languages, one NativeTexts row each with {name} placeholders
 * such as {product}, {dir}, {reason}, {limit}, {need} and {times} left in the wording. A caller
 * first picks a row with native_texts by its language code, then passes each text it needs through
 * fill_text with the values for that text's placeholders. The rows are a constexpr table, so a
 * returned row lives as long as the program and is never copied or freed. The two functions share
 * no other state.
 */
#include "shell/native_texts.h"

#include <array>

namespace qv {
namespace {

// One row a language, in the order of the page's language list. The product's name and the data
// folder stay as they are in every language.
// clang-format off
constexpr std::array<NativeTexts, 13> kTexts{{
    {"en", "Close",
     "{product} is already running",
     "Another {product} window is open with the documents in {dir}. Switch to that window, or "
     "close it before you start {product} again.",
     "{product} can't start",
     "{product} keeps its documents in {dir}. Opening them failed:\n\n{reason}",
     "This process may use at most {limit} MB of address space (a limit set with ulimit -v), and "
     "the page of {product} needs at least {need} MB to start. Start {product} without that "
     "limit, or with a higher one.",
     "The page keeps stopping",
     "The page stopped unexpectedly {times} times within a minute, so {product} does not load it "
     "again. Everything stored before is kept on this computer.\n\nClosing this message quits "
     "{product}; start it again to go on."},
    {"ko", "닫기",
     "{product}이(가) 이미 실행 중입니다",
     "{dir}의 문서로 열린 {product} 창이 이미 있습니다. 그 창으로 전환하거나, 그 창을 닫은 뒤 {product}을(를) 다시 시작하세요.",
     "{product}을(를) 시작할 수 없습니다",
     "{product}은(는) 문서를 {dir}에 보관합니다. 문서를 여는 데 실패했습니다:\n\n{reason}",
     "이 프로세스는 주소 공간을 최대 {limit}MB까지만 쓸 수 있지만(ulimit -v로 정한 한도), {product}의 페이지가 시작하려면 최소 "
     "{need}MB가 필요합니다. 그 한도 없이, 또는 더 높은 한도로 {product}을(를) 시작하세요.",
     "페이지가 계속 중지됩니다",
     "페이지가 1분 안에 {times}번 예기치 않게 중지되어 {product}이(가) 더 이상 다시 불러오지 않습니다. 이전에 저장된 내용은 모두 이 컴퓨터에 남아 "
     "있습니다.\n\n이 메시지를 닫으면 {product}이(가) 종료됩니다. 계속하려면 다시 시작하세요."},
    {"jp", "閉じる",
     "{product} はすでに実行中です",
     "{dir} の文書を開いている {product} のウィンドウがすでにあります。そのウィンドウに切り替えるか、閉じてから {product} をもう一度起動してください。",
     "{product} を起動できません",
     "{product} は文書を {dir} に保存しています。文書を開けませんでした:\n\n{reason}",
     "このプロセスが使えるアドレス空間は最大 {limit} MB です(ulimit -v による制限)が、{product} のページの起動には少なくとも {need} MB "
     "が必要です。この制限を外すか、より大きな制限で {product} を起動してください。",
     "ページが何度も停止しています",
     "ページが 1 分間に {times} 回予期せず停止したため、{product} "
     "はこれ以上再読み込みしません。それまでに保存された内容はすべてこのコンピューターに残っています。\n\nこのメッセージを閉じると {product} "
     "は終了します。続けるにはもう一度起動してください。"},
    {"es", "Cerrar",
     "{product} ya está abierto",
     "Hay otra ventana de {product} abierta con los documentos de {dir}. Cambia a esa ventana o "
     "ciérrala antes de volver a abrir {product}.",
     "{product} no puede iniciarse",
     "{product} guarda sus documentos en {dir}. No se pudieron abrir:\n\n{reason}",
     "Este proceso puede usar como máximo {limit} MB de espacio de direcciones (un límite fijado "
     "con ulimit -v), y la página de {product} necesita al menos {need} MB para iniciarse. Inicia "
     "{product} sin ese límite o con uno más alto.",
     "La página se sigue deteniendo",
     "La página se detuvo inesperadamente {times} veces en un minuto, así que {product} no vuelve "
     "a cargarla. Todo lo guardado antes se conserva en este equipo.\n\nAl cerrar este mensaje se "
     "cierra {product}; vuelve a abrirlo para continuar."},
    {"fr", "Fermer",
     "{product} est déjà ouvert",
     "Une autre fenêtre de {product} est ouverte avec les documents de {dir}. Passez à cette "
     "fenêtre, ou fermez-la avant de relancer {product}.",
     "{product} ne peut pas démarrer",
     "{product} conserve ses documents dans {dir}. Leur ouverture a échoué :\n\n{reason}",
     "Ce processus ne peut utiliser que {limit} Mo d'espace d'adressage au plus (une limite fixée "
     "par ulimit -v), et la page de {product} a besoin d'au moins {need} Mo pour démarrer. Lancez "
     "{product} sans cette limite, ou avec une limite plus haute.",
     "La page s'arrête sans cesse",
     "La page s'est arrêtée de manière inattendue {times} fois en une minute : {product} ne la "
     "recharge donc plus. Tout ce qui était enregistré avant reste sur cet ordinateur.\n\nFermer "
     "ce message quitte {product} ; relancez-le pour continuer."},
    {"pt", "Fechar",
     "{product} já está aberto",
     "Outra janela do {product} está aberta com os documentos de {dir}. Mude para essa janela ou "
     "feche-a antes de abrir o {product} novamente.",
     "{product} não pode iniciar",
     "O {product} guarda seus documentos em {dir}. Não foi possível abri-los:\n\n{reason}",
     "Este processo pode usar no máximo {limit} MB de espaço de endereçamento (um limite definido "
     "com ulimit -v), e a página do {product} precisa de pelo menos {need} MB para iniciar. "
     "Inicie o {product} sem esse limite ou com um limite maior.",
     "A página continua parando",
     "A página parou inesperadamente {times} vezes em um minuto, então o {product} não a carrega "
     "novamente. Tudo o que foi salvo antes continua neste computador.\n\nFechar esta mensagem "
     "encerra o {product}; abra-o novamente para continuar."},
    {"id", "Tutup",
     "{product} sudah berjalan",
     "Jendela {product} lain sudah terbuka dengan dokumen di {dir}. Beralihlah ke jendela itu, "
     "atau tutup jendela itu sebelum memulai {product} lagi.",
     "{product} tidak dapat dimulai",
     "{product} menyimpan dokumennya di {dir}. Gagal membukanya:\n\n{reason}",
     "Proses ini hanya boleh memakai ruang alamat paling banyak {limit} MB (batas yang diatur "
     "dengan ulimit -v), sedangkan halaman {product} memerlukan setidaknya {need} MB untuk "
     "dimulai. Mulai {product} tanpa batas itu, atau dengan batas yang lebih tinggi.",
     "Halaman terus berhenti",
     "Halaman berhenti secara tak terduga {times} kali dalam satu menit, jadi {product} tidak "
     "memuatnya lagi. Semua yang tersimpan sebelumnya tetap ada di komputer ini.\n\nMenutup pesan "
     "ini akan mengakhiri {product}; mulai lagi untuk melanjutkan."},
    {"th", "ปิด",
     "{product} กำลังทำงานอยู่แล้ว",
     "มีหน้าต่าง {product} อีกหน้าต่างหนึ่งเปิดเอกสารใน {dir} อยู่ สลับไปที่หน้าต่างนั้น "
     "หรือปิดหน้าต่างนั้นก่อนเริ่ม {product} อีกครั้ง",
     "{product} เริ่มทำงานไม่ได้",
     "{product} เก็บเอกสารไว้ใน {dir} การเปิดเอกสารล้มเหลว:\n\n{reason}",
     "โปรเซสนี้ใช้พื้นที่ที่อยู่ได้ไม่เกิน {limit} MB (ขีดจำกัดที่ตั้งด้วย ulimit -v) แต่หน้าของ "
     "{product} ต้องใช้อย่างน้อย {need} MB จึงจะเริ่มได้ ให้เริ่ม {product} โดยไม่มีขีดจำกัดนั้น "
     "หรือใช้ขีดจำกัดที่สูงกว่า",
     "หน้าหยุดทำงานซ้ำๆ",
     "หน้าหยุดทำงานโดยไม่คาดคิด {times} ครั้งภายในหนึ่งนาที {product} จึงไม่โหลดหน้าใหม่อีก "
     "ทุกอย่างที่บันทึกไว้ก่อนหน้านี้ยังอยู่ในคอมพิวเตอร์เครื่องนี้\n\nการปิดข้อความนี้จะออกจาก "
     "{product} เริ่มโปรแกรมอีกครั้งเพื่อทำงานต่อ"},
    {"hi", "बंद करें",
     "{product} पहले से चल रहा है",
     "{dir} के दस्तावेज़ों के साथ {product} की एक और विंडो खुली है। उस विंडो पर जाएँ, या "
     "{product} को फिर से शुरू करने से पहले उसे बंद करें।",
     "{product} शुरू नहीं हो सकता",
     "{product} अपने दस्तावेज़ {dir} में रखता है। उन्हें खोलना विफल रहा:\n\n{reason}",
     "यह प्रोसेस ज़्यादा से ज़्यादा {limit} MB पता स्थान (address space) इस्तेमाल कर सकता है "
     "(ulimit -v से तय सीमा), जबकि {product} के पेज को शुरू होने के लिए कम से कम {need} MB चाहिए। "
     "{product} को इस सीमा के बिना, या ऊँची सीमा के साथ शुरू करें।",
     "पेज बार-बार रुक रहा है",
     "पेज एक मिनट के भीतर {times} बार अचानक रुक गया, इसलिए {product} उसे फिर से लोड नहीं करता। "
     "पहले सहेजा गया सब कुछ इस कंप्यूटर पर रखा है।\n\nयह संदेश बंद करने पर {product} बंद हो "
     "जाएगा; जारी रखने के लिए इसे फिर से शुरू करें।"},
    {"bn", "বন্ধ করুন",
     "{product} আগে থেকেই চলছে",
     "{dir}-এর নথি নিয়ে {product}-এর আরেকটি উইন্ডো খোলা আছে। সেই উইন্ডোতে যান, অথবা {product} "
     "আবার চালু করার আগে সেটি বন্ধ করুন।",
     "{product} চালু হতে পারছে না",
     "{product} তার নথিগুলো {dir}-এ রাখে। সেগুলো খোলা ব্যর্থ হয়েছে:\n\n{reason}",
     "এই প্রসেস সর্বোচ্চ {limit} MB অ্যাড্রেস স্পেস ব্যবহার করতে পারে (ulimit -v দিয়ে দেওয়া "
     "সীমা), কিন্তু {product}-এর পেজ চালু হতে অন্তত {need} MB দরকার। সেই সীমা ছাড়া, বা আরও বেশি "
     "সীমা দিয়ে {product} চালু করুন।",
     "পেজটি বারবার থেমে যাচ্ছে",
     "পেজটি এক মিনিটের মধ্যে {times} বার হঠাৎ থেমে গেছে, তাই {product} এটি আর লোড করছে না। আগে "
     "সংরক্ষিত সবকিছু এই কম্পিউটারে রাখা আছে।\n\nএই বার্তাটি বন্ধ করলে {product} বন্ধ হয়ে যাবে; "
     "চালিয়ে যেতে এটি আবার চালু করুন।"},
    {"ta", "மூடு",
     "{product} ஏற்கெனவே இயங்குகிறது",
     "{dir} இல் உள்ள ஆவணங்களுடன் மற்றொரு {product} சாளரம் திறந்துள்ளது. அந்தச் சாளரத்திற்கு "
     "மாறுங்கள், அல்லது {product} ஐ மீண்டும் தொடங்கும் முன் அதை மூடுங்கள்.",
     "{product} ஐத் தொடங்க முடியவில்லை",
     "{product} தன் ஆவணங்களை {dir} இல் வைத்திருக்கிறது. அவற்றைத் திறப்பது "
     "தோல்வியடைந்தது:\n\n{reason}",
     "இந்தச் செயல்முறை அதிகபட்சம் {limit} MB முகவரி இடத்தை மட்டுமே பயன்படுத்தலாம் (ulimit -v "
     "மூலம் வைத்த வரம்பு), ஆனால் {product} இன் பக்கம் தொடங்கக் குறைந்தது {need} MB தேவை. அந்த "
     "வரம்பு இல்லாமல், அல்லது அதிக வரம்புடன் {product} ஐத் தொடங்குங்கள்.",
     "பக்கம் மீண்டும் மீண்டும் நிற்கிறது",
     "ஒரு நிமிடத்திற்குள் பக்கம் {times} முறை எதிர்பாராதவிதமாக நின்றது, எனவே {product} அதை "
     "மீண்டும் ஏற்றாது. முன்பு சேமித்த அனைத்தும் இந்தக் கணினியில் உள்ளன.\n\nஇந்தச் செய்தியை "
     "மூடினால் {product} வெளியேறும்; தொடர அதை மீண்டும் தொடங்குங்கள்."},
    {"te", "మూసివేయి",
     "{product} ఇప్పటికే నడుస్తోంది",
     "{dir}లోని పత్రాలతో మరో {product} విండో తెరిచి ఉంది. ఆ విండోకు మారండి, లేదా {product}ను "
     "మళ్లీ ప్రారంభించే ముందు దాన్ని మూసివేయండి.",
     "{product} ప్రారంభం కాలేదు",
     "{product} తన పత్రాలను {dir}లో ఉంచుతుంది. వాటిని తెరవడం విఫలమైంది:\n\n{reason}",
     "ఈ ప్రాసెస్ గరిష్ఠంగా {limit} MB చిరునామా స్థలాన్ని మాత్రమే వాడగలదు (ulimit -vతో పెట్టిన "
     "పరిమితి), కానీ {product} పేజీ ప్రారంభం కావడానికి కనీసం {need} MB కావాలి. ఆ పరిమితి లేకుండా, "
     "లేదా ఎక్కువ పరిమితితో {product}ను ప్రారంభించండి.",
     "పేజీ మళ్లీ మళ్లీ ఆగిపోతోంది",
     "ఒక నిమిషంలో పేజీ {times} సార్లు అనుకోకుండా ఆగిపోయింది, కాబట్టి {product} దాన్ని మళ్లీ లోడ్ "
     "చేయదు. ముందు సేవ్ చేసినవన్నీ ఈ కంప్యూటర్‌లోనే ఉన్నాయి.\n\nఈ సందేశాన్ని మూసివేస్తే {product} "
     "నిష్క్రమిస్తుంది; కొనసాగించడానికి దాన్ని మళ్లీ ప్రారంభించండి."},
    {"mr", "बंद करा",
     "{product} आधीच सुरू आहे",
     "{dir} मधील दस्तऐवजांसह {product} ची दुसरी विंडो उघडी आहे. त्या विंडोवर जा, किंवा {product} "
     "पुन्हा सुरू करण्यापूर्वी ती बंद करा.",
     "{product} सुरू होऊ शकत नाही",
     "{product} आपले दस्तऐवज {dir} मध्ये ठेवते. ते उघडणे अयशस्वी झाले:\n\n{reason}",
     "ही प्रक्रिया जास्तीत जास्त {limit} MB पत्ता-जागा वापरू शकते (ulimit -v ने ठरवलेली मर्यादा), "
     "पण {product} चे पेज सुरू होण्यासाठी किमान {need} MB लागतात. ती मर्यादा न ठेवता, किंवा जास्त "
     "मर्यादेसह {product} सुरू करा.",
     "पेज वारंवार थांबत आहे",
     "एका मिनिटात पेज {times} वेळा अनपेक्षितपणे थांबले, म्हणून {product} ते पुन्हा लोड करत नाही. "
     "आधी जतन केलेले सर्व या संगणकावर ठेवले आहे.\n\nहा संदेश बंद केल्यावर {product} बंद होईल; "
     "पुढे सुरू ठेवण्यासाठी ते पुन्हा सुरू करा."},
}};
// clang-format on

}  // namespace

// Finds a row by an exact, case-sensitive match of its code, searching in table order; a code that
// no row has, the empty code included, gets the first row, the English one, so the caller always
// receives texts to show.
const NativeTexts& native_texts(std::string_view code) {
  for (const NativeTexts& texts : kTexts) {
    if (code == texts.code) return texts;
  }
  // The reference is to an element of the static table, so a caller may keep it for as long as the
  // program runs.
  return kTexts[0];
}

// Copies `text` left to right, replacing each "{name}" whose name is a key in `values` by that
// key's value. For example, "{product} keeps its documents in {dir}" with product = "Q" and dir =
// "/d" gives "Q keeps its documents in /d". Inserted values are never scanned again, so braces
// inside a value stay as they are.
std::string fill_text(std::string_view text,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  // `at` is the first byte of `text` not yet copied to `out`; every path through the loop moves it
  // past a closing brace or leaves the loop.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find('{', at);
    // No further opening brace: the rest, from `at`, is copied unchanged after the loop.
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open);
    // An opening brace that is never closed is not a placeholder, so it and everything after it
    // are copied unchanged.
    if (close == std::string_view::npos) break;
    // The name is whatever lies between the brace and the first closing brace after it, so "{a{b}"
    // gives the name "a{b", which matches no key and is kept.
    std::string_view name = text.substr(open + 1, close - open - 1);
    // Copies the plain text between the last placeholder and this one before any value is
    // appended.
    out.append(text.substr(at, open - at));
    bool known = false;
    // Keys are tried in the order given; when a key appears twice only its first value is ever
    // used.
    for (const auto& [key, value] : values) {
      if (key == name) {
        out.append(value);
        known = true;
        break;
      }
    }
    // A placeholder with no value, such as "{need}" when the caller passed none, is copied whole,
    // braces included, so a missing value stays visible in the text.
    if (!known) out.append(text.substr(open, close - open + 1));
    // Continues just past the closing brace, so a value's own text is never read as a placeholder.
    at = close + 1;
  }
  // Copies what follows the last placeholder; when `at` equals the size this appends nothing.
  out.append(text.substr(at));
  return out;
}

}  // namespace qv
