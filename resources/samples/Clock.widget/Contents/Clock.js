// The clock's script: one tick a second moves the hands and writes the digits.

var kDays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
var kMonths = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function pad(n) {
    return (n < 10 ? "0" : "") + n;
}

function isDigital() {
    return preferences.faceStyle.value == "digital";
}

function showsSeconds() {
    return preferences.showSeconds.value != "0";
}

function tick() {
    var now = new Date();
    var h = now.getHours(), m = now.getMinutes(), s = now.getSeconds();
    var date = kDays[now.getDay()] + " " + now.getDate() + " " + kMonths[now.getMonth()];
    if (isDigital()) {
        var hours = preferences.use24Hour.value != "0" ? pad(h) : String((h + 11) % 12 + 1);
        digitalTime.data = hours + ":" + pad(m) + (showsSeconds() ? ":" + pad(s) : "");
        digitalDate.data = date;
    } else {
        hourHand.rotation = (h % 12) * 30 + m / 2;
        minuteHand.rotation = m * 6 + s / 10;
        secondHand.rotation = s * 6;
        dateText.data = date;
    }
}

// Elements show or hide through their opacity.
function show(element, shown) {
    element.opacity = shown ? 255 : 0;
}

function applyFace() {
    var digital = isDigital();
    var analogue = [analogueFace, hourHand, minuteHand, centreCap, datePlate, dateText];
    for (var i = 0; i < analogue.length; i++)
        show(analogue[i], !digital);
    show(secondHand, !digital && showsSeconds());
    show(digitalPanel, digital);
    show(digitalTime, digital);
    show(digitalDate, digital);
    faceItem.title = digital ? "Show the Analogue Face" : "Show the Digital Face";
}

function toggleFace() {
    preferences.faceStyle.value = isDigital() ? "analogue" : "digital";
    if (typeof savePreferences == "function")
        savePreferences();
    applyFace();
    tick();
}

applyFace();
tick();
