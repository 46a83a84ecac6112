#!/usr/bin/env python3
"""A browser's session on kqclient's web server: headless Chromium opens the
customer list of the sample's "Web customer list" method, clicks the first
record, changes its name in the input form's positioned page and presses
the form's OK button, then waits until the list
shows the new name. The pages link relative to their BASE, which names the
session: the browser's address after the click and the page's base are
printed. Prints "ok session" when every step passed.
Usage: web-session.py PORT NEW-NAME"""
import sys

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port, new_name = sys.argv[1], sys.argv[2]
options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
    options.add_argument(argument)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.set_page_load_timeout(120)
    # A page the browser is leaving can give an element found a moment ago
    # as stale: the wait looks again.
    wait = WebDriverWait(driver, 120, ignored_exceptions=(StaleElementReferenceException,))
    driver.get(f"http://127.0.0.1:{port}/KQMethod/Web%20customer%20list")
    links = wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, 'a[href*="KQdisprec/0/"]'))
    print("list", driver.current_url, driver.find_element(By.XPATH, "//tr[2]/td[2]").text)
    links[0].click()
    field = wait.until(lambda d: d.find_element(By.NAME, "KQField-1-1"))
    print("entry", driver.current_url, driver.execute_script("return document.baseURI"), field.get_attribute("value"))
    field.clear()
    field.send_keys(new_name)
    driver.find_element(By.CSS_SELECTOR, 'input[name="KQVar.bOK"]').click()
    wait.until(lambda d: new_name in d.find_element(By.TAG_NAME, "body").text)
    print("ok session")
except Exception as error:  # the test reads the reason
    print("FAIL", type(error).__name__, error)
    print(driver.page_source[:2000])
    sys.exit(1)
finally:
    driver.quit()
