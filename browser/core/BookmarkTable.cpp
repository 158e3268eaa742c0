/*
 * Builds the fixed catalogue of bookmarks once, on first use, and hands out references to it and
 * to the tab captions. The rows in makeEntries go through two small builders that fill in the
 * fields of an Entry: affiliate turns a product identifier into a link and passes it on to site,
 * which uses one address both for opening and for display. Entries and captions are tied by index
 * only, so the two lists must change together. Neither list changes after it is built, and the
 * calls need no particular order.
 */
#include "BookmarkTable.h"

#include "ProductAddresses.h"

namespace BookmarkTable {

namespace {

using namespace corvane::addresses;

// The values run from 0 to 5 and are stored in Entry::tab as plain integers, so they must stand in
// the same order as the strings in tabCaptions(): WebsiteServices is 3, and the caption at index 3
// is " Website Services". A name inserted in the middle shifts the later ones, and the compiler
// does not notice when the captions stay behind.
enum Tab { WebpageDesign, Software, Miscellaneous, WebsiteServices, ECommerce, Promotion };

// Makes an entry whose opened and shown addresses are the same. The kind only labels the entry and
// changes no address: a row with a referral address has to pass the finished link and
// LinkKind::Referral itself, as the ClickBank row does.
Entry site(Tab tab, int order, const char *titleLabel, const char *descriptionLabel, const QString &title,
           const QString &description, const QString &link, LinkKind kind = LinkKind::Site)
{
    // The values follow the order of the members of Entry, and link stands twice, for link and for
    // display. Six of the members are strings, so two swapped values would still compile. The
    // IndexNow row, for example, becomes tab 1, order 1, Label17, Label18, title, description, the
    // same address twice, and LinkKind::Site.
    return {tab,   order,       QString::fromLatin1(titleLabel), QString::fromLatin1(descriptionLabel),
            title, description, link,                            link,
            kind};
}

// The last argument is a product identifier where site takes a link, and both are QString: a full
// address passed here would compile and go to affiliateLink as if it were an identifier.
Entry affiliate(Tab tab, int order, const char *titleLabel, const char *descriptionLabel, const QString &title,
                const QString &description, const QString &productId)
{
    // The affiliate link is also the display address, so the address box shows what is really
    // opened and not the product's own site.
    return site(tab, order, titleLabel, descriptionLabel, title, description, affiliateLink(productId),
                LinkKind::Affiliate);
}

// The rows must stand by tab and, within a tab, by rising order, because nothing sorts them and
// the header promises that order. The numbers are written by hand and start again at 1 in each
// tab, so a row put in the middle means renumbering those below it: a new second row in Software
// would push AdLedger Pro from 2 to 3 and SpyScrub from 5 to 6.
QList<Entry> makeEntries()
{
    // The label names are spelled out because they follow no rule that could be computed: GitHub
    // Pages has Label14 over Label13, and DreamHost has Label1 over Label12. The 30 rows use
    // Label1 to Label60 once each, so a new row needs two further names. DreamHost is written as a
    // bare Entry, since it opens a tracking address but displays the plain home page, and site
    // cannot give two different addresses.
    QList<Entry> all{
        site(WebpageDesign, 1, "Label35", "Label38", QStringLiteral("HTML5 UP"),
             QStringLiteral("Responsive website templates in HTML5 and CSS, free for personal and commercial "
                            "sites as long as you credit the designer."),
             QStringLiteral("https://html5up.net/")),
        site(WebpageDesign, 2, "Label15", "Label16", QStringLiteral("cdnjs"),
             QStringLiteral("Thousands of free open-source JavaScript and CSS libraries, ready to link into "
                            "your pages from a fast content network."),
             QStringLiteral("https://cdnjs.com/")),
        site(WebpageDesign, 3, "Label36", "Label37", QStringLiteral("Envato Elements"),
             QStringLiteral("Website templates, themes and graphics without limit for one subscription, "
                            "paid by the month or by the year."),
             QStringLiteral("https://elements.envato.com/")),
        site(WebpageDesign, 4, "Label53", "Label54", QStringLiteral("Wikimedia Commons"),
             QStringLiteral("Millions of freely usable photos, drawings, clip art and sound files; each file "
                            "names its author and its licence."),
             QStringLiteral("https://commons.wikimedia.org/")),

        site(Software, 1, "Label17", "Label18", QStringLiteral("IndexNow"),
             QStringLiteral("A free, open way to tell the search engines that take part, all at once, that "
                            "pages of your site were added, changed or removed."),
             QStringLiteral("https://www.indexnow.org/")),
        affiliate(Software, 2, "Label31", "Label32", QStringLiteral("AdLedger Pro"),
                  QStringLiteral("A script for your own server that counts the visits and sales each of your "
                                 "ads brings in, so you keep paying only for ads that work."),
                  QStringLiteral("adledger")),
        site(Software, 3, "Label43", "Label45", QStringLiteral("Softpedia"),
             QStringLiteral("A large library of shareware, freeware and trial programs for Windows, Mac and "
                            "Linux, each one checked and described."),
             QStringLiteral("https://www.softpedia.com/")),
        site(Software, 4, "Label44", "Label46", QStringLiteral("SourceForge"),
             QStringLiteral("Free downloads of open-source programs, with project pages, user reviews and "
                            "mirrors around the world."),
             QStringLiteral("https://sourceforge.net/")),
        affiliate(Software, 5, "Label51", "Label52", QStringLiteral("SpyScrub"),
                  QStringLiteral("Finds and removes adware, spyware and unwanted browser add-ons, and keeps "
                                 "them from coming back."),
                  QStringLiteral("spyscrub")),

        site(Miscellaneous, 1, "Label59", "Label60", QStringLiteral("Smashwords"),
             QStringLiteral("An eBook store of independent authors and publishers, in formats for every "
                            "reader."),
             QStringLiteral("https://www.smashwords.com/")),
        affiliate(Miscellaneous, 2, "Label27", "Label28", QStringLiteral("Keyword Scout"),
                  QStringLiteral("Finds the search terms that buyers type, and how many sites compete for "
                                 "each of them."),
                  QStringLiteral("kwscout")),
        affiliate(Miscellaneous, 3, "Label29", "Label30", QStringLiteral("Auction Profits Unlocked"),
                  QStringLiteral("An eBook on choosing, pricing and promoting what you sell at online "
                                 "auctions."),
                  QStringLiteral("bidprofit")),
        affiliate(Miscellaneous, 4, "Label47", "Label48", QStringLiteral("The Pay-Per-Click Playbook"),
                  QStringLiteral("A step-by-step guide to bidding, writing ads and measuring pay-per-click "
                                 "campaigns."),
                  QStringLiteral("ppcplay")),
        affiliate(Miscellaneous, 5, "Label55", "Label56", QStringLiteral("The Affiliate Handbook"),
                  QStringLiteral("How to choose products, write review pages and earn commissions as an "
                                 "affiliate."),
                  QStringLiteral("affhandbk")),
        affiliate(Miscellaneous, 6, "Label57", "Label58", QStringLiteral("The Auction Seller's Guide"),
                  QStringLiteral("Listing, photos, shipping and feedback: a seller's guide to online "
                                 "auctions."),
                  QStringLiteral("sellguide")),

        Entry{WebsiteServices, 1, QStringLiteral("Label1"), QStringLiteral("Label12"), QStringLiteral("DreamHost"),
              QStringLiteral("Shared, virtual and dedicated web hosting with e-mail, daily backups and free "
                             "certificates for secure pages."),
              QStringLiteral("https://www.dreamhost.com/r.cgi?") + hostingAffiliateNumber,
              QStringLiteral("https://www.dreamhost.com/"), LinkKind::Tracking},
        site(WebsiteServices, 2, "Label10", "Label11", QStringLiteral("Porkbun"),
             QStringLiteral("Register and renew domain names at low yearly prices, with private WHOIS "
                            "records and DNS included."),
             QStringLiteral("https://porkbun.com/")),
        site(WebsiteServices, 3, "Label14", "Label13", QStringLiteral("GitHub Pages"),
             QStringLiteral("Free hosting for static web sites, published straight from a repository, under "
                            "your own domain if you like."),
             QStringLiteral("https://pages.github.com/")),
        site(WebsiteServices, 4, "Label8", "Label9", QStringLiteral("FreeDNS"),
             QStringLiteral("Free subdomains under thousands of shared domain names, and free DNS hosting for "
                            "domains you own."),
             QStringLiteral("https://freedns.afraid.org/")),
        site(WebsiteServices, 5, "Label39", "Label40", QStringLiteral("W3C Markup Validation Service"),
             QStringLiteral("Free checks of your pages' HTML against the web standards, with a clear report "
                            "of every error and where it is."),
             QStringLiteral("https://validator.w3.org/")),

        site(ECommerce, 1, "Label2", "Label3", QStringLiteral("ClickBank"),
             QStringLiteral("Sell downloadable products with card payments, and let its network of affiliates "
                            "promote them for a commission."),
             QStringLiteral("https://www.clickbank.com/?affiliate=") + affiliateId, LinkKind::Referral),
        site(ECommerce, 2, "Label33", "Label34", QStringLiteral("Stripe"),
             QStringLiteral("Take cards and wallets on your site without a merchant account of your own; a fee "
                            "is charged per sale."),
             QStringLiteral("https://stripe.com/")),
        site(ECommerce, 3, "Label6", "Label7", QStringLiteral("PayPal"),
             QStringLiteral("Send and receive money with just an e-mail address, and take payments for your "
                            "products with PayPal buttons."),
             paypalSite + QLatin1Char('/')),
        site(ECommerce, 4, "Label4", "Label5", QStringLiteral("Square Online Checkout"),
             QStringLiteral("Card payments on your web site through payment links and ready-made checkout "
                            "pages."),
             QStringLiteral("https://squareup.com/")),
        site(ECommerce, 5, "Label49", "Label50", QStringLiteral("Shopify Payments"),
             QStringLiteral("Card processing built into an online store for physical goods, with shipping and "
                            "stock tools alongside."),
             QStringLiteral("https://www.shopify.com/payments")),

        site(Promotion, 1, "Label19", "Label20", QStringLiteral("Prize Mail Draw"),
             QStringLiteral("Members play a free daily e-mail draw and visit sponsors' sites to enter; list "
                            "your site as a sponsor and receive their visits."),
             QStringLiteral("https://www.prizemaildraw.example/")),
        site(Promotion, 2, "Label21", "Label22", QStringLiteral("HitSwap Traffic Exchange"),
             QStringLiteral("Visit other members' sites to earn credits that show your own site to them in "
                            "turn."),
             QStringLiteral("https://www.hitswap.example/?ref=") + trafficExchangeMemberNumber, LinkKind::Referral),
        site(Promotion, 3, "Label23", "Label24", QStringLiteral("Microsoft Advertising"),
             QStringLiteral("Pay-per-click ads on the Bing search engine and its partner sites; you pay only "
                            "when someone clicks."),
             QStringLiteral("https://ads.microsoft.com/")),
        site(Promotion, 4, "Label25", "Label26", QStringLiteral("Google Ads"),
             QStringLiteral("Pay-per-click ads beside Google's search results, with your own daily budget and "
                            "bid per click."),
             QStringLiteral("https://ads.google.com/")),
        affiliate(Promotion, 5, "Label41", "Label42", QStringLiteral("Traffic Flood Formula"),
                  QStringLiteral("A course in drawing visitors through articles, forums and social sites, "
                                 "without paying for ads."),
                  QStringLiteral("tflood")),
    };
    return all;
}

} // namespace

const QStringList &tabCaptions()
{
    // The position in this list is the tab index. The leading blank belongs to the text, and only
    // Miscellaneous has none, so a comparison with a caption has to include it.
    static const QStringList captions{
        QStringLiteral(" Webpage Design"), QStringLiteral(" Software"),  QStringLiteral("Miscellaneous"),
        QStringLiteral(" Website Services"), QStringLiteral(" eCommerce"), QStringLiteral(" Promotion"),
    };
    return captions;
}

// Gives the same list on every call, so callers may keep the reference, or pointers to its
// entries, while the program runs. Being const, the shared list cannot be changed through it.
const QList<Entry> &entries()
{
    // A local static is set up on the first call, even when several threads make that call at
    // once, and makeEntries does not run again. The address constants it joins into links are thus
    // read at that call and not while the static objects of this file are set up.
    static const QList<Entry> all = makeEntries();
    return all;
}

} // namespace BookmarkTable
